// The build tab's ledger view through the real program: the thread legend
// lists only threads with stitches, and the tab can be closed while it shows.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/restart/journey_steps.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

using namespace journey;

inline constexpr Spot kShowLedger{965, 86};      // the build tab's Show Ledger
inline constexpr Spot kFirstTabClose{398, 14};    // the close mark of the strip's first tab
inline constexpr Spot kDeleteContinue{586, 473};  // Continue of "delete the tab?"

// A 40 x 30 picture of three thread colours (666, 796, 307) in vertical
// bands, its bottom-right 10 x 10 corner transparent: nothing is stitched
// there, and the colour under it is black (310, a thread of the catalogue).
void write_picture_with_a_hole(const std::string& path) {
  constexpr int w = 40, h = 30;
  static const uint8_t kColours[3][3] = {{227, 29, 66}, {17, 65, 109}, {253, 237, 84}};
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      const bool hole = x >= 30 && y >= 20;
      const uint8_t* c = kColours[x * 3 / w];
      for (int k = 0; k < 3; ++k) p[k] = hole ? 0 : c[k];
      p[3] = hole ? 0 : 255;
    }
  stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4);
}

// Opens the picture, builds its chart and waits for the build tab, which is
// left in view; the build project's path, "" when it did not come.
std::string open_chart(ProgramDriver& p, const std::string& area, const std::string& picture) {
  p.frames(15);
  if (!open_into_new_tab(p, area, picture)) return "";
  const std::string build =
      (fs::path(area) / "Files/Build" / (fs::path(picture).stem().string() + ".tavr")).string();
  click_at(p, kImageBuild);
  if (!p.run_until([&] { return fs::exists(build); }, 600)) return "";
  p.frames(20);
  return build;
}

class Ledger : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(in);
    write_picture_with_a_hole(picture);
  }
  TempDir dir;
  const std::string area = dir.file("area"), in = dir.file("in"), picture = in + "/hole.png";
};

TEST_F(Ledger, ClosingTheTabWhileTheLedgerShowsIsAskedAndAnswered) {
  ProgramDriver p(area);
  const std::string build = open_chart(p, area, picture);
  ASSERT_FALSE(build.empty()) << p.stderr_text();
  click_at(p, kShowLedger, 20);
  click_at(p, kFirstTabClose, 20);
  p.move(kRestingPointer.x, kRestingPointer.y);
  keep_shot(settled_shot(p), "ledger-close-tab");
  click_at(p, kDeleteContinue, 20);
  EXPECT_TRUE(p.run_until([&] { return !fs::exists(build); }, 120)) << "Continue did not answer";
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

// Pixels of the window that are not white in the band of legend row `row`
// (from 0), across the columns from N to Skeins; the page is found as the
// white sheet in the work area, 800 pixels wide when unscaled.
int marks_in_row(const WindowShot& s, int row) {
  constexpr uint32_t kWhite = 0xFFFFFF;
  const int midY = s.h / 2 + 40;
  int left = -1, right = -1, top = -1;
  for (int x = 280; x < s.w; ++x)
    if (s.rgb(x, midY) == kWhite) {
      if (left < 0) left = x;
      right = x;
    }
  for (int y = 130; y < s.h && left >= 0; ++y)
    if (s.rgb((left + right) / 2, y) == kWhite) {
      top = y;
      break;
    }
  if (left < 0 || top < 0) return -1;
  const double scale = (right - left + 1) / 800.0;
  int n = 0;
  for (int y = static_cast<int>(top + (180 + 20 * row) * scale); y < top + (195 + 20 * row) * scale; ++y)
    for (int x = static_cast<int>(left + 40 * scale); x < left + 760 * scale; ++x) n += s.rgb(x, y) != kWhite;
  return n;
}

TEST_F(Ledger, ListsNoThreadWithoutStitches) {
  ProgramDriver p(area);
  ASSERT_FALSE(open_chart(p, area, picture).empty()) << p.stderr_text();
  click_at(p, kShowLedger, 20);
  p.move(kRestingPointer.x, kRestingPointer.y);
  const WindowShot shot = settled_shot(p);
  keep_shot(shot, "ledger-three-threads");
  // The three threads of the picture; black, the colour under the empty
  // corner, has no stitch and no row.
  for (int row = 0; row < 3; ++row) EXPECT_GT(marks_in_row(shot, row), 20) << "row " << row;
  EXPECT_EQ(marks_in_row(shot, 3), 0) << "a fourth thread is listed";
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace tavrin::test
