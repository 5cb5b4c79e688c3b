// The build project file: the colour tables, a padded chart's exact bytes,
// round trips, the reader's build-only reasons and repairs.
#include <gtest/gtest.h>

#include "file_bytes.hpp"
#include "lib/owned.hpp"
#include "project/build_file.hpp"
#include "project/chunk_file.hpp"
#include "project/image_file.hpp"
#include "rt/ds.hpp"
#include "rt/json.hpp"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The newest version read() allows, also put into the headers built by hand. Files from file_of
// carry program_file_version() instead.
constexpr uint32_t kNewest = 20205;
// Colours keep red in the low byte, so kRed is 255. A layer pixel adds alpha in the top byte:
// 0xFF000000 | kRed is stored as the bytes FF 00 00 FF.
constexpr uint32_t kRed = 0x0000FF, kBlack = 0x000000, kBlue = 0xFF0000, kOdd = 0x123456;

// A catalogue of two threads: black (310) and red (666).
ThreadTable threads() {
  // The third text is written red first, the reverse of the key: 0x0000FF goes with "FF0000".
  // kBlue and kOdd are left out so that the tests have colours without an entry.
  return {{kBlack, {"Black", "310", "000000"}}, {kRed, {"Bright Red", "666", "FF0000"}}};
}

// A chart with all five buffers. The main, quarter and back-stitch layers cover only the unpadded
// cells, at 1, 2 and 8 pixels per cell side, while completed and searched cover the padded size
// W() x H().
struct Chart {
  int uw, uh, left = 0, top = 0, right = 0, bottom = 0;
  Owned<rt::Buffer> main, part, back, completed, searched;
  Chart(int w, int h, int l = 0, int t = 0, int r = 0, int b = 0) : uw(w), uh(h), left(l), top(t), right(r), bottom(b) {
    // Each chart starts fully red on the main layer, so kRed is the first colour unless a test
    // pokes cell (0, 0). The other two layers start as zeros and add no colour.
    main = buffer_from_bytes(pixels(uw, uh, 0xFF000000 | kRed));
    part = buffer_from_bytes(pixels(2 * uw, 2 * uh));
    back = buffer_from_bytes(pixels(8 * uw, 8 * uh));
    // Completed is filled with 1 and searched with 16, so mixing up the two buffers shows in the
    // round trip.
    completed = buffer_from_bytes(pixels(W(), H(), 1));
    searched = buffer_from_bytes(pixels(W(), H(), 16));
  }
  int W() const { return uw + left + right; }
  int H() const { return uh + top + bottom; }
  // The width is that of the poked layer, not of the chart: for a 2 x 2 chart it is 2 for main, 4
  // for part and 16 for back. Nothing checks that x and y lie inside.
  void poke(rt::Buffer b, int w, int x, int y, uint32_t v) { rt::buffer_poke(b, 4 * (int64_t{y} * w + x), rt::buffer_u32, v); }
  // The request refers to the chart's buffers without taking them over, so the chart must outlive
  // it.
  BuildSaveRequest request() const {
    BuildSaveRequest r;
    r.buffMain = main, r.buffPart = part, r.buffBack = back, r.buffCompleted = completed, r.buffSearched = searched;
    r.mainWidth = W(), r.mainHeight = H();
    r.partWidth = 2 * uw, r.partHeight = 2 * uh, r.backWidth = 8 * uw, r.backHeight = 8 * uh;
    r.padLeft = left, r.padTop = top, r.padRight = right, r.padBottom = bottom;
    r.allowPadding = r.togglePadding = r.searchedStitchesFlash = true;
    r.lastRecTopLeftX = 10, r.lastRecTopLeftY = 20;
    r.toggleChangeTemplate = true, r.backgroundColor = 0xEEEEEE;
    return r;
  }
};

// The bytes are copied out before the owned buffer is released on return.
Bytes file_of(const BuildSaveRequest& r) {
  Owned<rt::Buffer> b = build_file_bytes(r, threads());
  return buffer_bytes(b);
}

// An empty string means the file was accepted; otherwise it is the reason for refusal. The
// contents are moved to the caller in both cases, so they mean something only after an empty
// reason.
std::string read(const Bytes& b, BuildFileContents* out = nullptr) {
  BuildFileContents c;
  std::string why = build_read_file(b, kNewest, c);
  if (out) *out = std::move(c);
  return why;
}

}  // namespace

// A colour's index is its place in the order of first meeting: main layer, then quarter, then
// back-stitch, each row by row.
TEST(BuildFile, NumbersColoursInTheOrderTheScanMeetsThem) {
  Chart c(2, 2);
  c.poke(c.main, 2, 1, 0, 0x00000000 | kOdd);    // fabric cell: still counted
  c.poke(c.part, 4, 0, 0, 0x80000000 | kBlue);   // half-transparent quarter: not counted
  c.poke(c.back, 16, 5, 5, 0xFF000000 | kBlue);  // back-stitch only colour: last
  c.poke(c.back, 16, 6, 5, 0xFF000000 | kBlack);
  ColourTables t = build_colour_tables(c.request(), threads());
  // On the main layer alpha is ignored, so kOdd counts with alpha 0. On the back-stitch layer
  // kBlue at x = 5 comes before kBlack at x = 6 in the same row.
  EXPECT_EQ(t.colours, (std::vector<uint32_t>{kRed, kOdd, kBlue, kBlack}));
  ASSERT_EQ(t.info.size(), 4u);
  EXPECT_EQ(t.info[0]->dmc, "666");
  EXPECT_FALSE(t.info[1].has_value());
  EXPECT_EQ(t.info[3]->dmc, "310");

  Owned<rt::DsMap> m = rt::json_decode(build_file_json(c.request(), t));
  rt::DsList info = rt::as_list(rt::ds_map_find_value(m, "colorInfoVal"));
  // The info list is flat, three texts for each colour, so four colours give 12 entries and colour
  // i starts at 3 * i. Entries 3 to 8 belong to colours 1 and 2, which get empty texts so that
  // later colours keep their places.
  ASSERT_EQ(rt::ds_list_size(info), 12);
  EXPECT_EQ(rt::as_string(rt::ds_list_find_value(info, 0)), "Bright Red");
  for (int i = 3; i < 9; ++i) EXPECT_EQ(rt::as_string(rt::ds_list_find_value(info, i)), "") << i;  // no catalogue entry for kOdd, kBlue
}

// The scan passes over blocks of pixels that do not count: colours at the
// edges of its blocks and in the part after the last whole block still count,
// in the order met.
TEST(BuildFile, CountsColoursAtTheEdgesOfTheScansBlocks) {
  constexpr uint32_t kA = 0x010203, kB = 0x040506, kC = 0x070809, kD = 0x0A0B0C, kE = 0x0D0E0F, kF = 0x101112;
  Chart c(5, 1);                               // quarter layer 10 x 2: one block of 16 and 4 pixels after it
  c.poke(c.part, 10, 5, 1, 0xFF000000 | kA);   // pixel 15: the end of the first block
  // Alpha 0xFE is one below opaque, so a colour on this layer needs the full 0xFF to count.
  c.poke(c.part, 10, 6, 1, 0xFE000000 | kC);   // pixel 16: not opaque, not counted
  c.poke(c.part, 10, 9, 1, 0xFF000000 | kB);   // pixel 19: the last one
  c.poke(c.back, 40, 16, 0, 0xFF000000 | kD);  // back-stitch layer 40 x 8: pixel 16 starts a block
  // Pixel 160 of the layer repeats a colour from the quarter layer, and it must not be listed
  // twice or moved.
  c.poke(c.back, 40, 0, 4, 0xFF000000 | kA);   // met before
  c.poke(c.back, 40, 1, 4, 0x7F000000 | kF);   // not opaque
  c.poke(c.back, 40, 39, 7, 0xFF000000 | kE);  // the last pixel
  // kRed comes from the main layer, kA and kB from pixels 15 and 19 of the quarter layer, kD and
  // kE from pixels 16 and 319 of the back-stitch layer. kC and kF are missing because their pixels
  // are not opaque.
  EXPECT_EQ(build_colour_tables(c.request(), threads()).colours,
            (std::vector<uint32_t>{kRed, kA, kB, kD, kE}));
}

TEST(BuildFile, WritesAPaddedChartsGoldenBytes) {
  // The padding arguments run left, top, right, bottom: one column on the left and one row at the
  // bottom.
  Chart c(1, 1, 1, 0, 0, 1);  // W x H = 2 x 2, one unpadded cell
  BuildSaveRequest r = c.request();
  const Bytes got = file_of(r);
  // The comparison is by bytes, so the order of the keys and the form of the numbers are part of
  // the format. main_dim is the padded size, part_dim and back_dim come from the single unpadded
  // cell, and 15658734 is 0xEEEEEE in decimal.
  const std::string json =
      R"({"main_dim":[2,2],"part_dim":[2,2],"back_dim":[8,8],"colorSymbolKey":[255],"colorSymbolVal":[0],)"
      R"("colorInfoKey":[255],"colorInfoVal":["Bright Red","666","FF0000"],"searchedStitchesFlash":true,)"
      R"("buildLastRecTopLeftXArray":10,"buildLastRecTopLeftYArray":20,"buildToggleChangeTemplate":true,)"
      R"("buildToggleShowSquaresStitches":false,"buildAllowPadding":true,"buildTogglePadding":true,)"
      R"("buildPadLeft":1,"buildPadTop":0,"buildPadRight":0,"buildPadBottom":1,"buildBackgroundColor":15658734})";
  Bytes want = header("BUILD", program_file_version());
  put_chunk(want, "JSON", text_bytes(json));
  // MAIN holds the one unpadded pixel although main_dim says 2 x 2; CMPL and SRCH below have all
  // four padded cells.
  put_chunk(want, "MAIN", {0xFF, 0, 0, 0xFF});
  put_chunk(want, "PART", pixels(2, 2));
  put_chunk(want, "BACK", pixels(8, 8));
  put_chunk(want, "CMPL", pixels(2, 2, 1));
  put_chunk(want, "SRCH", pixels(2, 2, 16));
  EXPECT_EQ(std::string(got.begin(), got.end()), std::string(want.begin(), want.end()));
  BuildFileContents contents;
  EXPECT_EQ(build_read_file(got, program_file_version(), contents), "");
}

TEST(BuildFile, RoundTripsSettingsAndBuffers) {
  // The padded size is 3 + 10 + 4 = 17 by 2 + 10 + 1 = 13, and unpaddedWidth() gets back to 10 by
  // taking off the side padding.
  Chart c(10, 10, 3, 2, 4, 1);
  BuildFileContents r;
  ASSERT_EQ(read(file_of(c.request()), &r), "");
  EXPECT_EQ(r.meta.mainWidth, 17);
  EXPECT_EQ(r.meta.mainHeight, 13);
  EXPECT_EQ(r.meta.unpaddedWidth(), 10);
  EXPECT_EQ(r.meta.buildPadRight, 4);
  EXPECT_TRUE(r.meta.buildTogglePadding);
  EXPECT_EQ(r.meta.buildLastRecTopLeftYArray, 20);
  EXPECT_EQ(r.meta.buildBackgroundColor, 0xEEEEEE);
  EXPECT_EQ(r.meta.colorSymbolKey, (std::vector<double>{kRed}));
  // The layer sizes follow the unpadded chart: 2 * 10 = 20 and 8 * 10 = 80.
  EXPECT_EQ(r.partWidth, 20);
  EXPECT_EQ(r.backHeight, 80);
  EXPECT_EQ(buffer_bytes(r.buff_completed), pixels(17, 13, 1));
  EXPECT_EQ(buffer_bytes(r.buff_searched), pixels(17, 13, 16));
}

TEST(BuildFile, ZeroFillsMissingProgressAndUnfitLayers) {
  Chart c(4, 3);
  BuildSaveRequest r = c.request();
  r.buffCompleted = r.buffSearched = rt::Buffer::none();
  // A 32 x 24 layer needs 3072 bytes and this buffer has 3071. The layer is then dropped as a
  // whole: it comes back as zeros, with none of the sevens kept.
  Owned<rt::Buffer> short_back = buffer_from_bytes(Bytes(8 * 4 * 8 * 3 * 4 - 1, 7));
  r.buffBack = short_back;
  BuildFileContents got;
  ASSERT_EQ(read(file_of(r), &got), "");
  EXPECT_EQ(buffer_bytes(got.buff_completed), pixels(4, 3));
  EXPECT_EQ(buffer_bytes(got.buff_searched), pixels(4, 3));
  EXPECT_EQ(buffer_bytes(got.buff_back_stitch), pixels(32, 24));
}

// One side above 500 is enough, as the height here is only 10. The missing layers come back as no
// buffer and sizes of -1, not as zero-filled layers like those of a smaller chart.
TEST(BuildFile, ChartsAbove500HaveNoQuarterOrBackLayer) {
  Chart c(501, 10);
  BuildSaveRequest r = c.request();
  r.buffPart = r.buffBack = rt::Buffer::none();
  r.partWidth = r.partHeight = r.backWidth = r.backHeight = -1;
  BuildFileContents got;
  ASSERT_EQ(read(file_of(r), &got), "");
  EXPECT_TRUE(got.buff_partial_stitch.is_none());
  EXPECT_TRUE(got.buff_back_stitch.is_none());
  EXPECT_EQ(got.partWidth, -1);
  EXPECT_EQ(got.backHeight, -1);
}

TEST(BuildFile, RefusesWhatDoesNotFit) {
  Chart c(2, 2, 1, 1, 1, 1);
  const Bytes good = file_of(c.request());
  // The settings with one key replaced by the JSON text `value`, or removed.
  auto with_json = [&](const std::string& key, const std::string& value) {
    BuildSaveRequest r = c.request();
    Owned<rt::DsMap> m = rt::json_decode(build_file_json(r, build_colour_tables(r, threads())));
    // The old key is removed first so that the replacement does not leave the key in twice. The
    // new pair goes in right after the opening brace, and its trailing comma relies on other keys
    // following.
    rt::ds_map_delete(m, key);
    std::string json = rt::json_encode(m.get());
    if (!value.empty()) json.insert(1, "\"" + key + "\":" + value + ",");
    Bytes b = header("BUILD", kNewest);
    put_chunk(b, "JSON", text_bytes(json));
    // MAIN has the correct unpadded size and the other layers are left out, so only the changed
    // setting can cause a refusal.
    put_chunk(b, "MAIN", pixels(2, 2));
    return b;
  };
  auto duplicate = [&](const char* tag) {
    Bytes b = good;
    // The second chunk has the right padded size, 4 x 4, so being a duplicate is its only fault.
    put_chunk(b, tag, pixels(4, 4));
    return b;
  };
  // An "EDIT" header is 4 + 1 + 4 = 9 bytes and fails on length before its magic matters; a
  // "BUILD" header has 10 and gets as far as the missing chunks. Right padding of 3 with left
  // padding of 1 uses up all 4 columns, and 16777216 is one above the largest 24-bit colour.
  struct Case {
    const char* name;
    Bytes bytes;
    std::string reason;
  } cases[] = {
      {"image magic", header("EDIT", kNewest), kReasonTooShort},
      {"ten bytes", header("BUILD", kNewest), kReasonMissingJsonOrMain},
      {"duplicate CMPL", duplicate("CMPL"), "duplicate CMPL"},
      {"duplicate SRCH", duplicate("SRCH"), "duplicate SRCH"},
      {"padding eats the chart", with_json("buildPadRight", R"(3)"), R"(bad settings: "buildPadRight")"},
      {"negative padding", with_json("buildPadTop", R"(-1)"), R"(bad settings: "buildPadTop")"},
      {"fractional padding", with_json("buildPadLeft", R"(0.5)"), R"(bad settings: "buildPadLeft")"},
      {"unequal symbol lists", with_json("colorSymbolVal", R"([0,0])"), R"(bad settings: "colorSymbolVal")"},
      {"symbol out of range", with_json("colorSymbolVal", R"([1])"), R"(bad settings: "colorSymbolVal")"},
      {"colour out of range", with_json("colorSymbolKey", R"([16777216])"),
       R"(bad settings: "colorSymbolKey")"},
      {"info not three texts", with_json("colorInfoVal", R"(["Bright Red","666"])"),
       R"(bad settings: "colorInfoVal")"},
      {"info not texts", with_json("colorInfoVal", R"(["Bright Red",666,"FF0000"])"),
       R"(bad settings: "colorInfoVal")"},
      {"flag not a boolean", with_json("buildTogglePadding", R"("yes")"),
       R"(bad settings: "buildTogglePadding")"},
      {"key missing", with_json("searchedStitchesFlash", ""), R"(bad settings: "searchedStitchesFlash")"},
      {"MAIN of the padded size", [&] {
         Bytes b = header("BUILD", kNewest);
         BuildSaveRequest r = c.request();
         put_chunk(b, "JSON", text_bytes(build_file_json(r, build_colour_tables(r, threads()))));
         put_chunk(b, "MAIN", pixels(4, 4));
         return b;
       }(), "MAIN does not match the unpadded chart"},
      {"short CMPL", [&] {
         // A completed buffer of the wrong size is written as it is, unlike a missing one, which
         // becomes zeros. The reader then refuses it: 16 bytes where the 4 x 4 padded chart needs
         // 64.
         BuildSaveRequest r = c.request();
         Owned<rt::Buffer> small = buffer_from_bytes(pixels(2, 2));
         r.buffCompleted = small;
         return file_of(r);
       }(), "CMPL does not match \"main_dim\""},
  };
  for (const Case& k : cases) EXPECT_EQ(read(k.bytes), k.reason) << k.name;
  // A missing background colour does not refuse the file, while a missing searchedStitchesFlash
  // above does.
  EXPECT_EQ(read(with_json("buildBackgroundColor", "")), "");
}
