#pragma once
// Connects the frame loop to the graphics runtime: each view pass and the GUI
// pass run through its passes, the window shows its application surface, the
// pointer maps through its views and cameras, and sprite frames are the
// collision masks. The program calls loop_use_graphics() before game_start.
#include "rt/game.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_view.hpp"
#include "rt/instance.hpp"

namespace rt {

inline bool loop_any_view_visible() {
  for (int v = 0; v < kViewCount; ++v) {
    if (view_get_visible(v)) return true;
  }
  return false;
}

inline GraphicsHooks loop_graphics_hooks() {
  GraphicsHooks h;
  h.views_enabled = loop_any_view_visible;
  h.view = [](int i) {
    View v;
    v.visible = view_get_visible(i);
    v.port_x = view_get_xport(i), v.port_y = view_get_yport(i);
    v.port_w = view_get_wport(i), v.port_h = view_get_hport(i);
    Camera c = view_get_camera(i);
    if (camera_exists(c)) {
      v.cam_x = camera_get_view_x(c), v.cam_y = camera_get_view_y(c);
      v.cam_w = camera_get_view_width(c), v.cam_h = camera_get_view_height(c);
    } else {
      v.cam_w = v.port_w, v.cam_h = v.port_h;
    }
    return v;
  };
  h.window_to_room = [](int view, double wx, double wy, double& rx, double& ry) {
    return gfx::window_to_room(view, wx, wy, rx, ry);
  };
  h.frame_begin = [](int w, int h, uint32_t background, bool clear) {
    int dw = 0, dh = 0;
    if (loop_display_size(dw, dh)) gfx::set_display_size(dw, dh);
    gfx::application_surface_fit(w, h);
    gfx::frame_capture_begin();
    if (clear) {
      surface_set_target(application_surface);
      draw_clear(Colour(background));
      surface_reset_target();
    }
  };
  // Without a visible view the room is drawn once, 1:1 over the window.
  h.begin_view_pass = [](int v) { loop_any_view_visible() ? gfx::begin_view_pass(v) : gfx::begin_gui_pass(); };
  h.begin_gui_pass = [] { gfx::begin_gui_pass(); };
  h.end_pass = [] { gfx::end_pass(); };
  h.frame_end = [] { return gfx::frame_capture_end(); };
  h.window_picture = [] {
    SurfacePixels p = gfx::window_pixels();
    return PixelView{p.data, p.width, p.height, int64_t{p.width} * 4, gfx::window_pixels_version()};
  };
  h.window_picture_version = [] { return gfx::window_pixels_version(); };
  h.inputs_version = [] { return gfx::inputs_version(); };
  h.watch_window_picture = [](std::function<void()> before_change) {
    gfx::watch_window_pixels(std::move(before_change));
  };
  return h;
}

// A sprite's mask: its whole frame around the origin.
inline MaskRect loop_sprite_mask(Sprite s) {
  int w = sprite_get_width(s), h = sprite_get_height(s);
  if (w <= 0 || h <= 0) return {};
  double x0 = -sprite_get_xoffset(s), y0 = -sprite_get_yoffset(s);
  return {x0, y0, x0 + w - 1, y0 + h - 1};
}

inline void loop_use_graphics() {
  set_graphics_hooks(loop_graphics_hooks());
  set_sprite_mask_hook(loop_sprite_mask);
}

}  // namespace rt
