// GenerateCentroids through the C ABI: checks, palettes, recolouring,
// determinism, thread matching and the stash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <tuple>
#include <string>
#include <vector>

#include "api/colour.h"
#include "api/palette.h"
#include "extension/palette/generate_request.hpp"
#include "pixels/colour_space/colour_space.hpp"
#include "pixels/palette/lab_kernels.hpp"

namespace tavrin::test {
namespace {

using ext::DeltaE2000;
using ext::Lab;
using ext::LabFromTable;
using ext::SrgbToLab;

// Colours whose table Lab converts back to exactly themselves, spread widely.
const std::vector<Rgba> kDistinct = {
    {0, 0, 0, 255},      {128, 128, 128, 255}, {200, 40, 40, 255},
    {40, 160, 60, 255},  {40, 60, 200, 255},   {220, 200, 60, 255},
};

TEST_F(GenerateCentroidsTest, PictureOfExactlyKColoursComesBackUnchanged) {
  const auto& table = LabTableBytes();
  for (const Rgba& c : kDistinct) {
    // The test rests on this round trip: a colour that came back from Lab even one step off could
    // not leave the picture unchanged.
    const ext::Rgb8 back = ext::LabToSrgb(LabFromTable(table.data(), c.r, c.g, c.b));
    ASSERT_EQ(back, (ext::Rgb8{c.r, c.g, c.b})) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
  Request q;
  q.count = static_cast<int32_t>(kDistinct.size());
  q.recolor = 1;
  q.layers[0] = Picture(7, 5);
  // 5 and 6 share no factor, so the colour index runs 0, 5, 4, 3, 2, 1 and repeats. All six
  // colours thus appear within the first six pixels.
  for (int i = 0; i < 35; ++i) q.layers[0].set(i, kDistinct[(i * 5) % kDistinct.size()]);
  q.layers[2] = Picture(2, 2, kDistinct[3]);  // back-stitch layer, one colour again
  // Run recolours the layers in place, so the originals are copied before it.
  const Picture main = q.layers[0], back = q.layers[2];

  ASSERT_EQ(q.Run(), double(kDistinct.size()));
  EXPECT_EQ(q.layers[0].px, main.px);
  EXPECT_EQ(q.layers[2].px, back.px);
  // Greys first, the later grey first; then ascending hue (red, yellow, green, blue).
  EXPECT_EQ(q.Labels(6), (std::vector<std::string>{Hex(128, 128, 128), Hex(0, 0, 0), Hex(200, 40, 40),
                                                   Hex(220, 200, 60), Hex(40, 160, 60), Hex(40, 60, 200)}));
  // The sample of each colour is its first pixel in the main layer; main
  // pixel i has colour (i * 5) mod 6.
  for (std::size_t r = 0; r < 6; ++r) {
    const Record rec = q.At(r);
    const ext::Rgb8 c = ext::SplitColourValue(rec.color);
    const int colour = int(std::find_if(kDistinct.begin(), kDistinct.end(),
                                        [&](const Rgba& d) { return d.r == c.r && d.g == c.g && d.b == c.b; }) -
                           kDistinct.begin());
    // Searches for the lowest pixel index with this colour. For the green at index 3 that is pixel
    // 3, since 3 * 5 mod 6 is 3, and the expected sample is x 3.5, y 0.5: the middle of the pixel.
    int first = 0;
    while ((first * 5) % 6 != colour) ++first;
    EXPECT_EQ(rec.xx, first % 7 + 0.5) << rec.label;
    EXPECT_EQ(rec.yy, first / 7 + 0.5) << rec.label;
    EXPECT_EQ(rec.surface, 0.0);
    // The label field is 48 bytes, filled with NULs after the text, so a seven-character label is
    // followed by 41 of them.
    EXPECT_EQ(rec.labelBytes, rec.label + std::string(48 - rec.label.size(), '\0'));
  }
  // Marker -5 writes 80-byte records: nothing past the sixth record.
  EXPECT_EQ(q.records[6 * 80], kSentinel);
  // 35 pixels of the main layer and 4 of the back-stitch layer.
  EXPECT_TRUE(Logged("Recoloured 39 pixels to their nearest palette color"));
  EXPECT_TRUE(Logged("RETURN 6 records"));
}

// Flat squares of 40 x 40 pixels in a few dozen colours.
Picture Blocks(int w, int h) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The number of the square decides its colour. A 120 x 40 picture has squares 0, 7 and 14,
      // hence three colours; 280 x 200 has 7 x 5 squares with 35 different numbers.
      const int b = (x / 40) * 7 + (y / 40) * 3;
      // The products wrap at 256: square 7 gives (3, 125, 115). The factors are odd, so different
      // square numbers below 256 give different colours.
      p.set(y * w + x, {static_cast<uint8_t>(b * 37), static_cast<uint8_t>(b * 91), static_cast<uint8_t>(b * 53), 255});
    }
  return p;
}

// The result, the record bytes and all three layers must agree for 1, 3 and 16 processors. The
// large picture has 265200 pixels against 262144 table cells (64 per channel).
TEST_F(GenerateCentroidsTest, SameInputGivesSamePaletteWithAnyThreadCount) {
  struct Case {
    const char* name;
    Picture main, partial, back;
  } cases[] = {
      {"three small layers", Gradient(61, 37, 1), Gradient(13, 29, 2), Gradient(40, 3, 3)},
      // One worker's block exceeds the table's cell count.
      {"one large layer", Blocks(520, 510), Picture(), Picture()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds a new request from copies of the case's pictures, because a run with recolouring
    // overwrites its layers and the next run needs the same input.
    auto run = [&](unsigned processors) {
      ext::SetProcessorCountForTesting(processors, true);
      Request q;
      q.count = 9;
      q.recolor = 1;
      q.layers[0] = c.main;
      q.layers[1] = c.partial;
      q.layers[2] = c.back;
      const double n = q.Run();
      return std::make_tuple(n, q.records, q.layers[0].px, q.layers[1].px, q.layers[2].px);
    };
    const auto one = run(1);
    EXPECT_EQ(std::get<0>(one), 9.0);
    // A second run with the same count would show any state carried over from the call before.
    EXPECT_EQ(run(1), one);
    EXPECT_EQ(run(16), one);
    EXPECT_EQ(run(3), one);
  }
}

// Every pixel in its own Lab table cell: w * h distinct colours.
Picture DistinctCells(int w, int h) {
  Picture p(w, h);
  for (int i = 0; i < w * h; ++i) {
    // The factor is odd, so multiplying by it modulo 2^18 gives no cell twice for up to 262144
    // pixels; a larger picture would repeat cells.
    const uint32_t cell = (static_cast<uint32_t>(i) * 40503u) & 262143u;  // spread over the whole table
    // Each channel takes six bits of the cell number, moved up by two, and the low bits only
    // choose a place inside the cell. Pixel 1 has cell 40503, which splits into 9, 56 and 55 and
    // gives the colour (37, 226, 223).
    p.set(i, {static_cast<uint8_t>((cell >> 12) << 2 | 1), static_cast<uint8_t>(((cell >> 6) & 63) << 2 | 2),
              static_cast<uint8_t>((cell & 63) << 2 | 3), 255});
  }
  return p;
}

// Smooth fields with noise: a few thousand distinct colours.
Picture NoisyPhoto(int w, int h) {
  Picture p(w, h);
  // The fixed start value makes the noise the same on each run, which the stored checksums depend
  // on.
  uint32_t s = 7;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      // The top five bits give 0 to 31, so the noise lies between -16 and 15. One value is shared
      // by the three channels of a pixel.
      const int noise = static_cast<int>(s >> 27) - 16;
      auto channel = [&](double v) { return static_cast<uint8_t>(std::clamp(v + noise, 0.0, 255.0)); };
      p.set(y * w + x, {channel(128 + 100 * std::sin(x / 23.0 + y / 41.0)), channel(128 + 90 * std::sin(y / 17.0 - x / 53.0)),
                        channel(128 + 80 * std::sin((x + y) / 31.0)), 255});
    }
  return p;
}

// FNV-1a over the result, the records and the recoloured layers.
uint64_t Checksum(const Request& q, double n) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
  };
  mix(&n, sizeof n);
  mix(q.records.data(), q.records.size());
  for (const Picture& p : q.layers) mix(p.px.data(), p.px.size());
  return h;
}

// Palettes and recoloured pixels of pictures large and varied enough for
// every path of the clustering and the recolouring (parallel and not, colour
// and centre counts that are not multiples of a vector's width, vector and
// plain loops), held to the results of the plain reference implementation.
TEST_F(GenerateCentroidsTest, PalettesAndRecolouringStayAsComputedBefore) {
  struct Case {
    const char* name;
    int32_t count;
    Picture main, partial, back;
    uint64_t checksum;
  } cases[] = {
      {"three small layers", 17, Gradient(61, 37, 1), Gradient(13, 29, 2), Gradient(40, 3, 3), 0x48ee88bf565983eb},
      {"noisy photo", 40, NoisyPhoto(203, 151), Picture(), Picture(), 0x1610faa86b0ef456},
      {"noisy photo, 80 colours", 80, NoisyPhoto(203, 151), Picture(), Picture(), 0x456887382939ba36},
      {"distinct cells", 9, DistinctCells(331, 211), Picture(), Picture(), 0x623ffdad9031e0b7},
      {"three colours, five centres", 5, Blocks(120, 40), Picture(), Picture(), 0x62f62bb524a295a1},
      // Few colours, fewer centres: several enumeration orders are tried.
      {"flat blocks, nine centres", 9, Blocks(280, 200), Picture(), Picture(), 0xdfb18cfb20bb76e9},
      // There the orders after the first ones are searched.
      {"flat blocks, twenty centres", 20, Blocks(280, 200), Picture(), Picture(), 0xd26975236561e90d},
  };
  // With the vector loops and with the plain ones.
  for (const bool vectors : {true, false}) {
    // The switch holds across calls, so one table of checksums is run against both kinds of loop,
    // and the vector loops are turned on again at the end.
    ext::palette::UseVectorKernelsForTesting(vectors);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (vectors ? ", vector loops" : ", plain loops"));
      Request q;
      q.count = c.count;
      q.recolor = 1;
      q.layers[0] = c.main;
      q.layers[1] = c.partial;
      q.layers[2] = c.back;
      const double n = q.Run();
      EXPECT_GE(n, 1.0);
      // On a mismatch the message shows the sum that was computed, in the form used in the table.
      EXPECT_EQ(Checksum(q, n), c.checksum) << "0x" << std::hex << Checksum(q, n);
    }
  }
  ext::palette::UseVectorKernelsForTesting(true);
}

// Only alpha 255 counts towards the palette, while any alpha above 0 is recoloured. Had pixels 2
// and 3 been counted, the two centres would have moved away from the exact colours (200, 40, 40)
// and (40, 60, 200) expected below.
TEST_F(GenerateCentroidsTest, AlphaDecidesWhatCountsAndWhatIsRecoloured) {
  Request q;
  q.count = 2;
  q.recolor = 1;
  q.layers[0] = Picture(6, 1);
  q.layers[0].set(0, {200, 40, 40, 255});
  q.layers[0].set(1, {40, 60, 200, 255});
  q.layers[0].set(2, {190, 50, 45, 128});   // not counted, recoloured, alpha kept
  q.layers[0].set(3, {30, 70, 210, 1});     // likewise
  q.layers[0].set(4, {10, 250, 10, 0});     // untouched, all four bytes
  q.layers[0].set(5, {40, 60, 200, 255});
  ASSERT_EQ(q.Run(), 2.0);
  const Picture& p = q.layers[0];
  // Rgba has no comparison of its own; it is four plain bytes, so comparing the memory covers
  // alpha as well.
  auto same = [](Rgba x, Rgba y) { return std::memcmp(&x, &y, 4) == 0; };
  EXPECT_TRUE(same(p.at(2), Rgba{200, 40, 40, 128}));
  EXPECT_TRUE(same(p.at(3), Rgba{40, 60, 200, 1}));
  EXPECT_TRUE(same(p.at(4), Rgba{10, 250, 10, 0}));
  EXPECT_TRUE(Logged("Recoloured 5 pixels to their nearest palette color"));
}

TEST_F(GenerateCentroidsTest, MoreCentresThanColoursMergesTheRepeats) {
  // 4096 is the largest count accepted; FailedChecksWriteNothing shows 4097 being refused.
  for (int32_t count : {5, 4096}) {
    SCOPED_TRACE(count);
    Request q;
    q.count = count;
    q.layers[1] = Picture(3, 1, {200, 40, 40, 255});
    q.layers[1].set(2, {40, 60, 200, 255});
    ASSERT_EQ(q.Run(), 2.0);
    // For a count of 5 the line reads "Merged 3 duplicate colors (5 centroids -> 2 colors)".
    EXPECT_TRUE(Logged("Merged " + std::to_string(count - 2) + " duplicate colors (" + std::to_string(count) +
                       " centroids -> 2 colors)"));
    // The surface is the index of the layer the sample comes from, here layer 1. The second record
    // is the blue, whose only pixel is at x 2, hence 2.5.
    EXPECT_EQ(q.At(0).surface, 1.0);
    EXPECT_EQ(q.At(1).xx, 2.5);
    // Without recolouring the layers are left alone.
    EXPECT_FALSE(LastCall().find("Recoloured") != std::string::npos);
    // The first byte after two records of 80 bytes: merged colours leave no record behind.
    EXPECT_EQ(q.records[2 * 80], kSentinel);
  }
}

// Nothing to count is a result of 0 and not the -1 of a failed check. Alpha 254 is already too low
// to count.
TEST_F(GenerateCentroidsTest, NothingToReduce) {
  struct Case {
    const char* name;
    Picture main;
    const char* line;
  } cases[] = {
      {"no layers", Picture(), "RETURN 0: no source pixels"},
      {"all transparent", Picture(4, 4, {9, 9, 9, 254}), "RETURN 0: no fully opaque pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Request q;
    q.recolor = 1;
    q.layers[0] = c.main;
    const Picture before = q.layers[0];
    EXPECT_EQ(q.Run(), 0.0);
    EXPECT_TRUE(Logged(c.line)) << LastCall();
    EXPECT_TRUE(q.RecordsUntouched());
    EXPECT_EQ(q.layers[0].px, before.px);
  }
}

// A small catalogue with two threads of one colour.
const std::vector<ThreadRow> kThreads = {
    {"321", ColourOf(199, 43, 59)},  {"3865", ColourOf(249, 247, 241)}, {"310", ColourOf(0, 0, 0)},
    {"797", ColourOf(19, 71, 125)},  {"3865B", ColourOf(249, 247, 241)}, {"704", ColourOf(158, 207, 52)},
    {"699", ColourOf(5, 101, 23)},   {"817", ColourOf(187, 5, 31)},
};

using Failure = std::function<void(Request&, const std::string& dir)>;

// Each row spoils a valid request or its files and names the check that must catch it, as the log
// reports it. The row with 4097 colours supplies 16 bytes of records so that Build does not
// allocate for the full count.
TEST_F(GenerateCentroidsTest, FailedChecksWriteNothing) {
  struct Case {
    const char* name;
    int check;  // 0: a null block
    Failure setup;
  } cases[] = {
      {"marker -4", 286, [](Request& q, auto&) { q.marker = -4; }},
      {"no colours", 293, [](Request& q, auto&) { q.count = 0; }},
      {"negative colours", 293, [](Request& q, auto&) { q.count = -3; }},
      {"absurd colours", 293, [](Request& q, auto&) { q.count = 4097; q.records.assign(16, kSentinel); }},
      {"long block without threads", 301, [](Request& q, auto&) { q.marker = -6; q.useDmc = 0; }},
      {"negative stash count", 307, [](Request& q, auto&) { q.marker = -6; q.stashCount = -1; }},
      {"negative stash bytes", 307, [](Request& q, auto&) { q.marker = -6; q.stashBytes = -1; }},
      {"stash without bytes", 308, [](Request& q, auto&) { q.marker = -6; q.stashCount = 2; }},
      {"stash without address", 308,
       [](Request& q, auto&) { q.marker = -6; q.SetStash({"310"}); q.nullStash = true; }},
      {"tolerance NaN", 309, [](Request& q, auto&) { q.marker = -6; q.tolerance = std::nan(""); }},
      {"tolerance infinite", 309,
       [](Request& q, auto&) { q.marker = -6; q.tolerance = std::numeric_limits<double>::infinity(); }},
      {"tolerance negative", 309, [](Request& q, auto&) { q.marker = -6; q.tolerance = -0.5; }},
      {"layer 0 x 5", 329, [](Request& q, auto&) { q.layers[1].width = 0; q.layers[1].height = 5; }},
      {"layer negative", 329, [](Request& q, auto&) { q.layers[2].width = -2; q.layers[2].height = -3; }},
      {"layer of 2^31 pixels", 331,
       [](Request& q, auto&) { q.layers[1].width = 65536; q.layers[1].height = 32768; q.layers[1].px.assign(4, 0); }},
      {"layer without pixels", 332, [](Request& q, auto&) { q.nullPixels[0] = true; }},
      {"recoloured layers overlap", 332,
       [](Request& q, auto&) {
         q.recolor = 1;
         q.layers[1] = Picture(2, 2);
         // Layer 1 starts one pixel into the memory of layer 0. Recolouring is on in this row, so
         // both layers would be written.
         q.pixelsAt[1] = q.layers[0].px.data() + 4;
       }},
      {"no records", 342, [](Request& q, auto&) { q.nullRecords = true; }},
      {"records on the layer", 342, [](Request& q, auto&) { q.recordsAt = q.layers[0].px.data() + 8; }},
      {"no Lab table", 347, [](Request&, auto& dir) { std::remove((dir + "/" TAVRIN_COLOUR_LAB_TABLE_FILE).c_str()); }},
      {"short Lab table", 352,
       [](Request&, auto& dir) { WriteFile(dir + "/" TAVRIN_COLOUR_LAB_TABLE_FILE, LabTableBytes().data(), TAVRIN_COLOUR_LAB_TABLE_SIZE - 1); }},
      {"no thread colours", 365,
       [](Request& q, auto& dir) { q.useDmc = 1; std::remove((dir + "/" TAVRIN_PALETTE_THREAD_COLOURS_FILE).c_str()); }},
      {"thread colours of 12 bytes", 370,
       [](Request& q, auto& dir) { q.useDmc = 1; WriteFile(dir + "/" TAVRIN_PALETTE_THREAD_COLOURS_FILE, std::string(12, '\0')); }},
      {"thread colour NaN", 370,
       [](Request& q, auto& dir) {
         q.useDmc = 1;
         const double nan = std::nan("");
         // Eight bytes are one whole colour, so the size is right and it is the value that must be
         // refused.
         WriteFile(dir + "/" TAVRIN_PALETTE_THREAD_COLOURS_FILE, &nan, 8);
       }},
      {"no thread colour", 373, [](Request& q, auto& dir) { q.useDmc = 1; WriteFile(dir + "/" TAVRIN_PALETTE_THREAD_COLOURS_FILE, ""); }},
      {"no thread names", 380,
       [](Request& q, auto& dir) { q.useDmc = 1; std::remove((dir + "/" TAVRIN_PALETTE_THREAD_NAMES_FILE).c_str()); }},
      {"too few thread names", 403,
       [](Request& q, auto& dir) { q.useDmc = 1; WriteFile(dir + "/" TAVRIN_PALETTE_THREAD_NAMES_FILE, std::string("321\0003865\0", 9)); }},
      {"empty thread names", 403, [](Request& q, auto& dir) { q.useDmc = 1; WriteFile(dir + "/" TAVRIN_PALETTE_THREAD_NAMES_FILE, ""); }},
      {"stash name without NUL", 434,
       [](Request& q, auto&) { q.marker = -6; q.SetStash({"310"}); q.stash.pop_back(); q.stashBytes = 3; }},
      {"stash count differs", 439, [](Request& q, auto&) { q.marker = -6; q.SetStash({"310", "321"}); q.stashCount = 3; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // With an error code a missing file does not throw but returns the largest value, which also
    // differs from the right size. The table is thus rewritten only after a row that removed or
    // shortened it.
    if (std::filesystem::file_size(TAVRIN_COLOUR_LAB_TABLE_FILE, ec) != LabTableBytes().size()) {
      WriteLabTable(TAVRIN_COLOUR_LAB_TABLE_FILE);
    }
    WriteThreadFiles(dir(), kThreads);
    Request q;
    q.layers[0] = Gradient(8, 8, 0);
    if (c.setup) c.setup(q, dir());
    // The long block needs threads, or check 301 would stop the request before the later check a
    // row is about. The row for 301 itself must keep them off. This has to follow setup, which
    // sets the marker.
    if (q.marker == -6 && c.check > 301) q.useDmc = 1;
    const Picture before = q.layers[0];
    EXPECT_EQ(q.Run(), -1.0);
    EXPECT_TRUE(q.RecordsUntouched());
    EXPECT_EQ(q.layers[0].px, before.px);
    EXPECT_TRUE(Logged("RETURN -1 (check at GenerateCentroids line " + std::to_string(c.check) + ")")) << LastCall();
  }
  // Only the last call is searched, so this depends on the row with the differing stash count
  // staying last in the table.
  EXPECT_TRUE(Logged("Stash: read 2 names, header says 3"));
}

// The banner and the build line are written before the block is looked at, so a null block leaves
// them in the log without a RETURN line.
TEST_F(GenerateCentroidsTest, NullBlockFailsAfterTheBanner) {
  EXPECT_EQ(GenerateCentroids(nullptr), -1.0);
  const std::string call = LastCall();
  EXPECT_EQ(call.rfind("=== GenerateCentroids DLL hit ", 0), 0u);
  EXPECT_NE(call.find(" ===\nBuild: "), std::string::npos);
  EXPECT_EQ(call.find("RETURN"), std::string::npos);
  // Every call opens with an empty line and its banner.
  Request q;
  q.layers[0] = Gradient(4, 4, 0);
  EXPECT_EQ(q.Run(), 4.0);
  const std::string text = Log();
  // Two line ends before a banner need an earlier call in the log, which the null block above
  // provides.
  EXPECT_NE(text.find("\n\n=== GenerateCentroids DLL hit "), std::string::npos);
  // These are the defaults of Request, so changing them there breaks this line.
  EXPECT_TRUE(Logged("Header: marker=-5 centroidCount=4 useDmc=0 recolorSources=0"));
}

}  // namespace
}  // namespace tavrin::test
