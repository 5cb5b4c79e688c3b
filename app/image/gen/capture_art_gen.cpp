// Draws the Capture Chart wizard's sprites at build time into the sprites
// folder: the stepper arrows (left and right per scheme, then the hover
// frames of the right and the left arrow) and the capture tool's marker
// (three frames; the third white, for tinting).
//   capture_art_gen <sprites folder>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kSamples = 4;

struct Rgba {
  double r, g, b, a;
};

// Coverage of a shape over one pixel, sampled kSamples x kSamples.
template <class Shape>
double coverage(const Shape& inside, int px, int py) {
  int n = 0;
  for (int j = 0; j < kSamples; ++j)
    for (int i = 0; i < kSamples; ++i)
      if (inside(px + (i + 0.5) / kSamples, py + (j + 0.5) / kSamples)) ++n;
  return static_cast<double>(n) / (kSamples * kSamples);
}

struct Sheet {
  int w, h, frames;
  std::vector<uint8_t> px;
  Sheet(int w_, int h_, int frames_) : w(w_), h(h_), frames(frames_), px(static_cast<size_t>(w_ * frames_) * h_ * 4) {}
  template <class Shape>
  void paint(int frame, const Shape& inside, Rgba c) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double a = coverage(inside, x, y) * c.a;
        if (a <= 0) continue;
        uint8_t* d = &px[(static_cast<size_t>(y) * w * frames + frame * w + x) * 4];
        const double da = d[3] / 255.0, oa = a + da * (1 - a);
        const double src[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k)
          d[k] = static_cast<uint8_t>(std::lround(255 * (src[k] * a + d[k] / 255.0 * da * (1 - a)) / oa));
        d[3] = static_cast<uint8_t>(std::lround(255 * oa));
      }
  }
  bool save(const std::string& path) const {
    return stbi_write_png(path.c_str(), w * frames, h, 4, px.data(), w * frames * 4) != 0;
  }
};

// A triangle pointing left (dir -1) or right (dir 1) in a 24-pixel box.
auto arrow(int dir) {
  return [dir](double x, double y) {
    const double u = dir > 0 ? x : 24 - x;
    return u >= 7 && u <= 17 && std::abs(y - 12) <= (17 - u) * 0.7;
  };
}
auto disc(double r) {
  return [r](double x, double y) { return std::hypot(x - 12, y - 12) <= r; };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string dir = argv[1];
  const Rgba face[2] = {{0.18, 0.32, 0.34, 1}, {0.90, 0.86, 0.78, 1}};
  const Rgba ink[2] = {{0.92, 0.95, 0.94, 1}, {0.27, 0.21, 0.15, 1}};
  Sheet stepper(24, 24, 6);
  for (int scheme = 0; scheme < 2; ++scheme)
    for (int side = 0; side < 2; ++side) {
      stepper.paint(2 * scheme + side, disc(11), face[scheme]);
      stepper.paint(2 * scheme + side, arrow(side == 0 ? -1 : 1), ink[scheme]);
    }
  const Rgba hover{0.96, 0.70, 0.40, 1};
  stepper.paint(4, disc(11), hover);
  stepper.paint(4, arrow(1), {0.1, 0.1, 0.1, 1});
  stepper.paint(5, disc(11), hover);
  stepper.paint(5, arrow(-1), {0.1, 0.1, 0.1, 1});

  // The marker: a ring with a cross, offset below and right of the pointer.
  Sheet marker(16, 16, 3);
  const auto ring = [](double x, double y) { return std::abs(std::hypot(x - 10, y - 10) - 4.5) <= 1; };
  const auto cross = [](double x, double y) {
    return (std::abs(x - 10) <= 0.6 && y >= 4 && y <= 16) || (std::abs(y - 10) <= 0.6 && x >= 4 && x <= 16);
  };
  for (int f = 0; f < 3; ++f) {
    const Rgba c = f == 0 ? Rgba{0, 0, 0, 1} : f == 1 ? Rgba{0.5, 0.5, 0.5, 1} : Rgba{1, 1, 1, 1};
    marker.paint(f, ring, c);
    marker.paint(f, cross, c);
  }
  return stepper.save(dir + "/stepper_arrow.png") && marker.save(dir + "/capture_marker.png") ? 0 : 1;
}
