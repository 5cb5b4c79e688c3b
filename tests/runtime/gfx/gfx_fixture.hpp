#pragma once
// Shared fixture of the graphics tests: a fresh graphics state per test and a
// way to read a surface back as a picture of characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/graphics.hpp"

class Gfx : public ::testing::Test {
 protected:
  void SetUp() override { rt::gfx::reset(); }
  void TearDown() override { rt::gfx::reset(); }

  // A w x h surface cleared to transparent black, set as the target.
  rt::Surface target(int w, int h) {
    rt::Surface s = rt::surface_create(w, h);
    rt::surface_set_target(s);
    return s;
  }
};

// Draws s once out of sight, so that the next draw finds it seen unchanged
// (the renderer then knows which pieces of it are empty).
inline void draw_once(rt::Surface s) {
  rt::Surface scratch = rt::surface_create(1, 1);
  rt::surface_set_target(scratch);
  rt::draw_surface(s, 0, 0);
  rt::surface_reset_target();
}

// A new camera on (x, y, w, h) of the room shown by view v, visible, in the
// port (px, py, pw, ph).
inline rt::Camera show_view(int v, double x, double y, double w, double h, int px, int py, int pw, int ph) {
  const rt::Camera cam = rt::camera_create();
  rt::camera_set_view_pos(cam, x, y);
  rt::camera_set_view_size(cam, w, h);
  rt::view_set_camera(v, cam);
  rt::view_set_visible(v, true);
  rt::view_set_xport(v, px);
  rt::view_set_yport(v, py);
  rt::view_set_wport(v, pw);
  rt::view_set_hport(v, ph);
  return cam;
}

// One string per row: '#' where the pixel has any alpha, '.' elsewhere.
inline std::vector<std::string> mask(rt::Surface s) {
  std::vector<std::string> rows;
  for (int y = 0; y < rt::surface_get_height(s); ++y) {
    std::string row;
    for (int x = 0; x < rt::surface_get_width(s); ++x)
      row += (rt::surface_getpixel_ext(s, x, y) >> 24) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// The box [x0, x1) x [y0, y1) of the pixels with any alpha; all -1 when none.
struct Box {
  int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
  bool operator==(const Box&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Box& b) {
  return o << "[" << b.x0 << "," << b.y0 << " - " << b.x1 << "," << b.y1 << ")";
}
inline Box ink_box(rt::Surface s) {
  Box b;
  for (int y = 0; y < rt::surface_get_height(s); ++y)
    for (int x = 0; x < rt::surface_get_width(s); ++x)
      if (rt::surface_getpixel_ext(s, x, y) >> 24) {
        if (b.x0 < 0) b = {x, y, x + 1, y + 1};
        b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x + 1), b.y1 = std::max(b.y1, y + 1);
      }
  return b;
}

// Test names from the cases' `name` fields.
struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    std::string n = info.param.name;
    for (auto& ch : n)
      if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
  }
};
