#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pdf/import/ruled_grid.hpp"

namespace tavrin::ext::pdf {
namespace {

// The vector form of the rule-pixel test must give the portable form's bytes
// for any pixels; the cases crowd the values around the contrast thresholds,
// where a wrong comparison or an overflowing lane would show.
TEST(RulePixels, VectorFormGivesThePortableBytes) {
  struct Case {
    const char* name;
    int spread;  // how far the sides stray from the pixel
    size_t n;    // pixels, not a multiple of the vector width
  };
  const Case cases[] = {{"any values", 255, 4099}, {"near the contrast", 24, 1021}, {"thin contrast", 16, 2053},
                        {"shorter than one step", 30, 9}};
  uint32_t seed = 7;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 24; };
  for (const Case& c : cases) {
    std::vector<uint8_t> px[5];
    for (auto& p : px) p.resize(c.n);
    for (size_t i = 0; i < c.n; ++i) {
      const int centre = static_cast<int>(next());
      for (auto& p : px)
        p[i] = static_cast<uint8_t>(std::clamp(centre + static_cast<int>(next() % (2 * c.spread + 1)) - c.spread, 0, 255));
    }
    std::vector<uint8_t> portable(c.n), vector(c.n);
    detail::ridge_row(px[0].data(), px[1].data(), px[2].data(), px[3].data(), px[4].data(), portable.data(), c.n, false);
    detail::ridge_row(px[0].data(), px[1].data(), px[2].data(), px[3].data(), px[4].data(), vector.data(), c.n, true);
    EXPECT_EQ(portable, vector) << c.name;
    EXPECT_NE(std::count(portable.begin(), portable.end(), 0), static_cast<std::ptrdiff_t>(c.n)) << c.name;
  }
}

}  // namespace
}  // namespace tavrin::ext::pdf
