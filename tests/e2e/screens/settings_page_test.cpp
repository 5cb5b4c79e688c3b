// The settings page over an image tab, driven headless: the build tab's
// controls read "N/A" there, as the padding control does.
#include <gtest/gtest.h>

#include "e2e/screens/screens_fixture.hpp"

namespace tavrin::test::screens {
namespace {

TEST(SettingsPage, BuildControlsReadNotApplicableOnAnImageTab) {
  TempDir dir;
  const std::string area = area_with(dir, prepared_projects().blocks_image);
  ProgramDriver p(area);
  p.frames(30);
  click_at(p, {375, 40}, 30);  // Settings
  p.move(kRestingPointer.x, kRestingPointer.y);
  const WindowShot page = settled_shot(p);
  keep_shot(page, "settings-on-image-tab");
  // The build column starts at two thirds of the 1280-pixel window; its
  // per-tab controls sit 196 pixels into it, padding at 141 and the
  // searched-symbols flash at 177. The regions leave out the controls' first
  // pixels, which a long label may reach.
  constexpr int kControlX = 852 + 196 + 8, kPaddingY = 141 - 4, kFlashY = 177 - 4, kW = 60, kH = 30;
  ASSERT_GT(look_of(page, kControlX, kPaddingY, kControlX + kW, kPaddingY + kH).marked, 50) << "no padding control";
  int differing = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      differing += page.rgb(kControlX + x, kPaddingY + y) != page.rgb(kControlX + x, kFlashY + y);
  EXPECT_EQ(differing, 0) << "the flash control does not read as the padding control does";
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace tavrin::test::screens
