// ExecuteCentroidsLab through the C ABI.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "api/palette.h"
#include "core/args.hpp"
#include "core/parallel.hpp"
#include "extension/palette/palette_test_data.hpp"

namespace tavrin::test {
namespace {

// Runs in a work folder, so the tests can use relative paths such as "data". WriteFiles and Params
// supply valid input, which the tests then vary or damage.
class ExecuteCentroidsLabTest : public WorkFolder {
 protected:
  void TearDown() override {
    // The processor count set by a test outlives its call, so it is reset here before the base
    // class cleans up.
    ext::SetProcessorCountForTesting(0, false);
    WorkFolder::TearDown();
  }
  // Both files into `folder` (relative to the work folder).
  static void WriteFiles(const std::string& folder, const std::vector<double>& palette) {
    std::filesystem::create_directories(folder);
    WriteLabTable(folder + "/" TAVRIN_COLOUR_LAB_TABLE_FILE);
    // The palette file is bare doubles of 8 bytes, one per colour, with no header. Its size alone
    // tells how many colours it holds: kRedBlue gives 16 bytes.
    WriteFile(folder + "/" TAVRIN_PALETTE_CENTROID_COLOURS_FILE, palette.data(), palette.size() * 8);
  }
  // The parameter block is 12 bytes: width at 0, height at 4 and colour count at 8, each a 32-bit
  // integer.
  static std::vector<uint8_t> Params(int32_t w, int32_t h, int32_t count) {
    std::vector<uint8_t> b(12);
    ext::Block(b.data()).set_i32(0, w);
    ext::Block(b.data()).set_i32(4, h);
    ext::Block(b.data()).set_i32(8, count);
    return b;
  }
};

const std::vector<double> kRedBlue = {ColourOf(200, 30, 30), ColourOf(30, 30, 200)};

// Only alpha 0 keeps a pixel out. Alpha 1 and 128 are recoloured like opaque pixels, and the alpha
// byte itself stays as it was.
TEST_F(ExecuteCentroidsLabTest, EveryVisiblePixelTakesItsNearestColour) {
  WriteFiles("data", kRedBlue);
  std::vector<uint8_t> px = {
      120, 0, 0, 255,  // dark red -> red
      0, 0, 90, 128,   // dark blue, half transparent -> blue, alpha kept
      5, 250, 5, 0,    // transparent: untouched
      230, 60, 60, 1,
  };
  auto params = Params(2, 2, 2);
  ASSERT_EQ(ExecuteCentroidsLab(params.data(), "data", px.data()), 1.0);
  EXPECT_EQ(px, (std::vector<uint8_t>{200, 30, 30, 255, 30, 30, 200, 128, 5, 250, 5, 0, 200, 30, 30, 1}));
}

TEST_F(ExecuteCentroidsLabTest, FolderForms) {
  struct Case {
    const char* folder;
    const char* filesIn;
  } cases[] = {{"", "."}, {"pal", "pal"}, {"pal/", "pal"}, {"pal\\", "pal"}, {"", "."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // Clearing both places makes a case pass only if the files are read from where it has just put
    // them. In the work folder the missing Lab table is enough to make a wrong lookup fail.
    std::filesystem::remove_all("pal");
    std::filesystem::remove(TAVRIN_COLOUR_LAB_TABLE_FILE);
    WriteFiles(c.filesIn, kRedBlue);
    std::vector<uint8_t> px = {0, 0, 90, 255};
    auto params = Params(1, 1, 2);
    EXPECT_EQ(ExecuteCentroidsLab(params.data(), c.folder, px.data()), 1.0);
    EXPECT_EQ(px[2], 200);
  }
  // The absolute form of the work folder.
  std::vector<uint8_t> px = {120, 0, 0, 255};
  auto params = Params(1, 1, 2);
  // This relies on the last case of the loop, which left both files in the work folder itself.
  EXPECT_EQ(ExecuteCentroidsLab(params.data(), dir().c_str(), px.data()), 1.0);
  EXPECT_EQ(px[0], 200);
}

// A table cell spans four values per channel, so its index is each channel divided by 4. Both
// (101, 50, 50) and (100, 49, 48) fall in cell (25, 12, 12), as do both pixels. The second pixel
// therefore takes the first colour although it equals the second one exactly.
TEST_F(ExecuteCentroidsLabTest, ColoursSharingATableCellGoToTheFirst) {
  WriteFiles("data", {ColourOf(101, 50, 50), ColourOf(100, 49, 48), ColourOf(0, 0, 0)});
  std::vector<uint8_t> px = {102, 51, 49, 255, 100, 49, 48, 255};
  auto params = Params(2, 1, 3);
  ASSERT_EQ(ExecuteCentroidsLab(params.data(), "data", px.data()), 1.0);
  EXPECT_EQ(px, (std::vector<uint8_t>{101, 50, 50, 255, 101, 50, 50, 255}));
}

TEST_F(ExecuteCentroidsLabTest, SameResultWithAnyThreadCount) {
  WriteFiles("data", {ColourOf(250, 0, 0), ColourOf(0, 250, 0), ColourOf(0, 0, 250), ColourOf(128, 128, 128)});
  // 97 x 13 is 1261 pixels, which does not divide evenly among 16 threads (78 each and 13 left
  // over).
  std::vector<uint8_t> source(97 * 13 * 4);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 37 + i / 7);
  auto params = Params(97, 13, 4);
  std::vector<uint8_t> one = source, sixteen = source;
  ext::SetProcessorCountForTesting(1, true);
  ASSERT_EQ(ExecuteCentroidsLab(params.data(), "data", one.data()), 1.0);
  ext::SetProcessorCountForTesting(16, true);
  ASSERT_EQ(ExecuteCentroidsLab(params.data(), "data", sixteen.data()), 1.0);
  EXPECT_EQ(one, sixteen);
  // Guards against a call that does nothing, which would make the two results equal as well.
  EXPECT_NE(one, source);
}

TEST_F(ExecuteCentroidsLabTest, TransparentPictureComesBackUnchanged) {
  WriteFiles("data", kRedBlue);
  std::vector<uint8_t> px(16 * 4);
  // Every fourth byte is alpha and stays 0; the others vary so that a stray write would show.
  // Having nothing to recolour still counts as success.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = (i % 4 == 3) ? 0 : static_cast<uint8_t>(i);
  const auto before = px;
  auto params = Params(4, 4, 2);
  EXPECT_EQ(ExecuteCentroidsLab(params.data(), "data", px.data()), 1.0);
  EXPECT_EQ(px, before);
}

// Each case starts from valid files, and damage then spoils one thing. The 65536 x 32768 case has
// exactly 2^31 pixels, one more than a signed 32-bit count can hold, and only four bytes behind
// it, so it must be refused before any pixel is touched.
TEST_F(ExecuteCentroidsLabTest, BadInputLeavesThePixelsAlone) {
  struct Case {
    const char* name;
    int32_t w, h, count;
    const char* folder;
    std::function<void()> damage;
    bool nullParams = false, nullPixels = false;
  } cases[] = {
      {"null block", 1, 1, 2, "data", nullptr, true, false},
      {"null folder", 1, 1, 2, nullptr, nullptr},
      {"null pixels", 1, 1, 2, "data", nullptr, false, true},
      {"zero width", 0, 1, 2, "data", nullptr},
      {"negative height", 1, -1, 2, "data", nullptr},
      {"2^31 pixels", 65536, 32768, 2, "data", nullptr},
      {"no colours", 1, 1, 0, "data", nullptr},
      {"count above the file", 1, 1, 4, "data", nullptr},
      {"24 bytes for 4 colours", 1, 1, 4, "data",
       [] { WriteFile("data/" TAVRIN_PALETTE_CENTROID_COLOURS_FILE, std::string(24, '\0')); }},
      {"file not whole colours", 1, 1, 2, "data", [] { WriteFile("data/" TAVRIN_PALETTE_CENTROID_COLOURS_FILE, std::string(17, '\0')); }},
      {"no palette file", 1, 1, 2, "data", [] { std::filesystem::remove("data/" TAVRIN_PALETTE_CENTROID_COLOURS_FILE); }},
      {"no Lab table", 1, 1, 2, "data", [] { std::filesystem::remove("data/" TAVRIN_COLOUR_LAB_TABLE_FILE); }},
      {"long Lab table", 1, 1, 2, "data", [] {
         std::string t(reinterpret_cast<const char*>(LabTableBytes().data()), LabTableBytes().size());
         WriteFile("data/" TAVRIN_COLOUR_LAB_TABLE_FILE, t + "x");
       }},
      {"Lab table is a folder", 1, 1, 2, "data", [] {
         // The file has to go first, because a directory cannot be created under a name that a
         // file holds.
         std::filesystem::remove("data/" TAVRIN_COLOUR_LAB_TABLE_FILE);
         std::filesystem::create_directory("data/" TAVRIN_COLOUR_LAB_TABLE_FILE);
       }},
      {"missing folder", 1, 1, 2, "nowhere", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole folder is rebuilt, since an earlier case may have left a directory in place of the
    // table.
    std::filesystem::remove_all("data");
    WriteFiles("data", kRedBlue);
    if (c.damage) c.damage();
    // With valid input this pixel would become (200, 30, 30), so finding it unchanged shows that
    // nothing was written.
    std::vector<uint8_t> px = {120, 0, 0, 255};
    auto params = Params(c.w, c.h, c.count);
    EXPECT_EQ(ExecuteCentroidsLab(c.nullParams ? nullptr : params.data(), c.folder,
                                  c.nullPixels ? nullptr : px.data()),
              -1.0);
    EXPECT_EQ(px, (std::vector<uint8_t>{120, 0, 0, 255}));
  }
}

}  // namespace
}  // namespace tavrin::test
