// The back-stitch vector file beside each sheet.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "export_fixture.hpp"
#include "support/temp_dir.hpp"

using namespace tavrin;
using tavrin::test::TempDir;

namespace {

// Saves back-stitch vector files into a temporary folder and checks their raw bytes, their sizes
// and whether they exist. A file takes 56 bytes plus 20 for each segment, and it holds the chart's
// whole list, whatever page window it was saved for. Saving shares the tab's extracted list with
// later saves until an edit changes the key. A chart with nothing to write counts as success
// without a file, while a layer that cannot be read is a failure.
std::vector<uint8_t> bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
// Copies the bytes out because a value may start at an offset that does not suit its type, such as
// the double at 44. The caller must leave enough bytes behind the offset.
template <class T>
T at(const std::vector<uint8_t>& b, size_t offset) {
  T v;
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

}  // namespace

class BackStitchVectors : public ExportTest {
 protected:
  TempDir dir;
  // The path has no extension; the export adds .bs itself.
  std::string base(const std::string& name) { return dir.file(name); }
  bool save(const std::string& name, int c0, int r0, int cols, int rows, double origin = 96, double cell = 16) {
    return image_export_chart_save_back_stitch_vectors(tab(), exp(), base(name), origin, origin, cell, c0, r0,
                                                       cols, rows);
  }
};

TEST_F(BackStitchVectors, TheSeventySixByteExample) {
  make_chart(40, 30);
  install_segments({{0, 0, 2, 0, static_cast<int32_t>(0xFF0000FFu)}});
  ASSERT_TRUE(save("preview", 0, 0, 40, 30, 192, 8));
  const std::vector<uint8_t> expected = {
      0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0x68, 0x40, 0, 0, 0, 0, 0, 0, 0x68, 0x40, 0, 0, 0, 0, 0, 0,
      0x20, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x28, 0, 0, 0, 0x1E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xD0, 0x3F, 1, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0xFF};
  EXPECT_EQ(bytes(base("preview.bs")), expected);
}

TEST_F(BackStitchVectors, EveryPageFileHoldsTheWholeListFromOneExtraction) {
  make_chart(130, 90);
  install_segments({{230, 10, 250, 10, 0xFF}, {0, 0, 0, 4, 0xFF00}});
  int n = 0;
  // 130 x 90 stitches make three page columns and two page rows. The sixth page starts at column
  // 120, row 80 and is only 10 x 10.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      const int c0 = 60 * c, r0 = 80 * r;
      ASSERT_TRUE(save("Rose_" + std::to_string(++n), c0, r0, std::min(60, 130 - c0), std::min(80, 90 - r0)));
    }
  EXPECT_EQ(FakeExtraction::calls, 1);
  const auto first = bytes(base("Rose_1.bs")), last = bytes(base("Rose_6.bs"));
  ASSERT_EQ(first.size(), 56u + 40u);
  // The bytes before 52 include the page's own window, which differs from page to page, so the
  // comparison starts behind them.
  EXPECT_TRUE(std::equal(first.begin() + 52, first.end(), last.begin() + 52));
  EXPECT_EQ(at<int32_t>(last, 28), 120);  // first column of the last page column
  EXPECT_EQ(at<int32_t>(last, 32), 80);
  EXPECT_EQ(at<int32_t>(last, 36), 10);
  EXPECT_EQ(at<int32_t>(last, 40), 10);
  EXPECT_EQ(at<double>(last, 44), 0.25);
  // An edit in between gives the next export a fresh list.
  edit();
  ASSERT_TRUE(save("Rose_1", 0, 0, 60, 80));
  EXPECT_EQ(FakeExtraction::calls, 2);
}

TEST_F(BackStitchVectors, NoFileWithoutLayerOrBackStitches) {
  make_chart(501, 10);
  install_segments({{0, 0, 2, 0, 0xFF}});
  // The temporary stream closes at the end of this statement, so the old file is on disk before
  // the save has to remove it.
  std::ofstream(base("old.bs")) << "stale";
  ASSERT_TRUE(save("old", 0, 0, 60, 10));
  EXPECT_FALSE(std::filesystem::exists(base("old.bs")));
  EXPECT_EQ(FakeExtraction::calls, 0);

  make_chart(20, 20);
  // This chart has a layer but no segments, which also succeeds without a file.
  install_segments({});
  ASSERT_TRUE(save("none", 0, 0, 20, 20));
  EXPECT_FALSE(std::filesystem::exists(base("none.bs")));
}

TEST_F(BackStitchVectors, FiveHundredSquareHasItsLayer) {
  make_chart(500, 500);
  install_segments({{0, 0, 2, 0, 0xFF}});
  // The window is the bottom right corner, far from the segment at the top left, and the file
  // still has 56 + 20 bytes.
  ASSERT_TRUE(save("big", 480, 480, 20, 20));
  EXPECT_EQ(bytes(base("big.bs")).size(), 76u);
}

TEST_F(BackStitchVectors, ALostLayerSurfaceIsRebuiltAndAnUnreadableLayerFails) {
  make_chart(20, 20);
  install_segments({{0, 0, 2, 0, 0xFF}});
  // The layer buffer is still there, so the save can rebuild the surface from it.
  rt::gfx::lose_all_surfaces();
  ASSERT_TRUE(save("lost", 0, 0, 20, 20));
  EXPECT_TRUE(std::filesystem::exists(base("lost.bs")));
  EXPECT_TRUE(rt::surface_exists(tab().surfImageBackStitch));

  // No surface and no layer buffer: the export fails, and the old file is gone.
  tab().surfImageBackStitch.reset();
  tab().mapImageCurrentBuffs->buffs[2].reset();
  // Without a new key the list from the save above could be reused, and the unreadable layer would
  // not matter.
  edit();
  EXPECT_FALSE(save("lost", 0, 0, 20, 20));
  EXPECT_FALSE(std::filesystem::exists(base("lost.bs")));
  // A failed extraction fails it too; an unwritable folder as well.
  make_chart(20, 20);
  install_segments({{0, 0, 2, 0, 0xFF}});
  FakeExtraction::fail = true;
  EXPECT_FALSE(save("failed", 0, 0, 20, 20));
  FakeExtraction::fail = false;
  // Gives the tab a new key after the failed extraction, so the folder that does not exist is the
  // only reason left to fail.
  edit();
  EXPECT_FALSE(image_export_chart_save_back_stitch_vectors(tab(), exp(), dir.file("missing/x"), 96, 96, 16, 0,
                                                           0, 20, 20));
}
