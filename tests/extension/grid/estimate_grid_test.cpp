// EstimateGridImage through the C interface: validation in order, the log
// frame, the modes, and a rendered chart end to end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "extension/grid/grid_call.hpp"

namespace tavrin::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// With the defaults and one-pixel lines the picture is 6 x 10 + 1 = 61 by 5 x 10 + 1 = 51 pixels.
// Log texts expected below quote 61x51, so changing a default breaks them.
Chart small_chart(int cols = 6, int rows = 5, double pitch = 10, unsigned seed = 3) {
  ChartSpec spec;
  spec.columns = cols;
  spec.rows = rows;
  spec.pitch = pitch;
  spec.colours = 4;
  spec.seed = seed;
  return gridcorpus::render_chart(spec);
}

// Compares the whole log: with no header to read, the inputs section that other failures log must
// be absent.
TEST_F(GridTest, GridNullBlockLogsOnlyTheFailure) {
  EXPECT_EQ(EstimateGridImage(nullptr), -1.0);
  EXPECT_EQ(grid_log(),
            "=== Tavrin -- EstimateGridImage debug log ===\r\n"
            "FAILED: srcHeaderAndPixelData is null -- the GML caller passed no buffer\r\n"
            "=== end (failure) ===\r\n");
}

// One way to spoil a call that would otherwise succeed, and the failure line it must log. The
// spoil member is a plain function pointer, so its lambdas cannot capture anything.
struct FailureCase {
  const char* name;
  void (*spoil)(GridCall&);
  const char* text;
};

// clear() alone keeps a vector's storage and a non-null data(); shrink_to_fit() asks for the
// storage to be released so that the call sees a null pointer. NaN and infinity share the
// "negative" messages: a bare test for < 0 would let both through. The last case asks for 61
// columns, hence 62 lines in 61 pixels.
const FailureCase kFailures[] = {
    {"null grid overlay", [](GridCall& c) { c.gridOverlay.clear(); c.gridOverlay.shrink_to_fit(); },
     "FAILED: one or more REQUIRED output buffers is null (see the list above) -- the GML caller did not allocate "
     "them, or packed the pointers wrong"},
    {"null source", [](GridCall& c) { c.source.rgba.clear(); c.source.rgba.shrink_to_fit(); },
     "FAILED: pointer mode (debug bit 2) but the source pixel pointer at offset 92 is null"},
    {"zero rows", [](GridCall& c) { c.rows = 0; },
     "FAILED: non-positive dimension in the header -- image or stitch count is 0 or negative"},
    {"negative bias", [](GridCall& c) { c.gridBias = -0.01; }, "FAILED: grid bias is negative"},
    {"NaN bias", [](GridCall& c) { c.gridBias = std::nan(""); }, "FAILED: grid bias is negative"},
    {"infinite weight", [](GridCall& c) { c.centerWeight = std::numeric_limits<double>::infinity(); },
     "FAILED: center weight bias is negative"},
    {"NaN weight", [](GridCall& c) { c.centerWeight = std::nan(""); }, "FAILED: center weight bias is negative"},
    {"too many columns", [](GridCall& c) { c.columns = c.source.width; },
     "FAILED: image is smaller than the stitch grid needs -- cannot fit 62x6 gridlines into 61x51px"},
};

TEST_F(GridTest, GridValidationFailuresLeaveOutputsUntouched) {
  for (const FailureCase& f : kFailures) {
    GridCall call(small_chart().image, 6, 5);
    f.spoil(call);
    // Taken after the spoiling, because that may itself empty an output buffer.
    const auto before = call.outputs();
    EXPECT_EQ(call.run(), -1.0) << f.name;
    EXPECT_EQ(call.outputs(), before) << f.name;
    const std::string log = grid_log();
    EXPECT_THAT(log, HasSubstr("--- inputs from GML ---\r\n")) << f.name;
    EXPECT_THAT(log, EndsWith(std::string(f.text) + "\r\n=== end (failure) ===\r\n")) << f.name;
  }
  // The null overlay once more, now for the list of buffers: it goes on past the first null one
  // and reports the next as ok.
  GridCall call(small_chart().image, 6, 5);
  call.gridOverlay.clear();
  call.gridOverlay.shrink_to_fit();
  call.run();
  EXPECT_THAT(grid_log(), HasSubstr("grid overlay out : NULL\r\ncell overlay out : ok\r\n"));
}

TEST_F(GridTest, GridImageOfTwoBillionPixelsIsRefused) {
  // The header alone decides: no buffer of that size is ever touched.
  GridCall call(small_chart().image, 6, 5);
  unsigned char* p = call.params();
  // Overwrites the finished header, leaving the real buffers small. 65536 x 32768 is 2^16 x 2^15 =
  // 2^31, one more than the largest int32.
  ext::Block(p).set_i32(TAVRIN_GRID_ESTIMATE_IMAGE_WIDTH, 65536);
  ext::Block(p).set_i32(TAVRIN_GRID_ESTIMATE_IMAGE_HEIGHT, 32768);
  EXPECT_EQ(EstimateGridImage(p), -1.0);
  EXPECT_THAT(grid_log(), HasSubstr("FAILED: image is larger than the grid estimate accepts -- 65536x32768px is 2^31 "
                                    "pixels or more"));
}

TEST_F(GridTest, GridInputsSectionFormats) {
  GridCall call(small_chart().image, 6, 5);
  call.gridBias = 0.225;
  // Pointer mode alone, without the geometry and green overlay bits, so those two buffers must
  // keep their initial fill of 7.
  call.flags = TAVRIN_GRID_FLAG_POINTER_MODE;
  ASSERT_EQ(call.run(), 1.0);
  std::string log = grid_log();
  EXPECT_THAT(log, StartsWith("=== Tavrin -- EstimateGridImage debug log ===\r\n--- inputs from GML ---\r\n"
                              "image            : 61x51px\r\n"
                              "stitch grid      : 6x5 cells  (expects 7 vertical / 6 horizontal lines)\r\n"
                              "grid bias        : 0.2250\r\n"
                              "center weight    : 0.3900\r\n"));
  EXPECT_THAT(log, HasSubstr("debug markers    : yellow\r\ndebug markers    : lime green\r\n"
                             "source pixels    : by pointer (header offset 92)\r\n"));
  // No mask is supplied here, and the sections about it must be left out altogether.
  EXPECT_THAT(log, Not(HasSubstr("back-stitch mask contents")));
  EXPECT_THAT(log, Not(HasSubstr("backstitch mask cleanup")));
  EXPECT_THAT(log, Not(HasSubstr("cell index buffers:")));
  EXPECT_THAT(log, HasSubstr("--- timing ---\r\n  edge scoring     : "));
  EXPECT_THAT(log, EndsWith("RESULT: success -- 0 back-stitch segment(s) recovered (does not affect this result)\r\n"
                            "=== end ===\r\n"));
  // Flags 2 ignores the geometry and green-overlay fields.
  EXPECT_EQ(call.geometry[0], 7);
  EXPECT_EQ(call.green[0], 7);
  // No line break stands alone: every '\n' follows a '\r'.
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] == '\n') {
      ASSERT_EQ(log[i - 1], '\r') << i;
    }
  }
}

TEST_F(GridTest, GridModesAndFlags) {
  const Chart chart = small_chart();
  GridCall pointer(chart.image, 6, 5);
  ASSERT_EQ(pointer.run(), 1.0);
  // Inline mode: the same results from the pixels at offset 92.
  GridCall inl(chart.image, 6, 5);
  // Pointer mode is the one bit missing. The geometry and green overlay bits are set but have no
  // effect on an inline call, as the untouched 7 below shows for the geometry.
  inl.flags = TAVRIN_GRID_FLAG_GEOMETRY | TAVRIN_GRID_FLAG_GREEN_OVERLAY | TAVRIN_GRID_FLAG_COLOURED_MARKERS;
  ASSERT_EQ(inl.run(), 1.0);
  EXPECT_EQ(inl.dst, pointer.dst);
  EXPECT_EQ(inl.cellX, pointer.cellX);
  EXPECT_EQ(inl.gridOverlay, pointer.gridOverlay);
  EXPECT_EQ(inl.geometry[0], 7);  // no geometry fields in inline mode
  EXPECT_THAT(grid_log(), HasSubstr("debug markers    : coloured\r\ndebug markers    : coloured\r\n"
                                    "source pixels    : inline after the header\r\n"));
  // Flags 14: green overlay cleared; flags 6: geometry but no green overlay.
  EXPECT_EQ(pointer.green, std::vector<uint8_t>(pointer.green.size(), 0));
  GridCall six(chart.image, 6, 5);
  // 6 is pointer mode (2) plus geometry (4). Without the 8 for the green overlay that buffer keeps
  // its 7s, while the geometry reports 6 horizontal lines for 5 rows.
  six.flags = 6;
  ASSERT_EQ(six.run(), 1.0);
  EXPECT_EQ(six.green[0], 7);
  EXPECT_EQ(six.geometry_at(TAVRIN_GRID_GEOMETRY_H), 6);
  // Flags 15 behaves as 14 with coloured markers; centre weight changes
  // nothing.
  GridCall fifteen(chart.image, 6, 5);
  fifteen.flags = 15;
  fifteen.centerWeight = 2.5;
  ASSERT_EQ(fifteen.run(), 1.0);
  EXPECT_EQ(fifteen.dst, pointer.dst);
  EXPECT_EQ(fifteen.geometry, pointer.geometry);
}

// The record holds three int32 lists for each direction after four int32 fields. For 6 horizontal
// and 7 vertical lines that is 16 + (6 + 7) x 3 x 4 = 172 bytes, the size the log quotes.
TEST_F(GridTest, GridGeometryBufferSize) {
  const Chart chart = small_chart();
  GridCall exact(chart.image, 6, 5);
  ASSERT_EQ(exact.run(), 1.0);
  EXPECT_EQ(exact.geometry_at(TAVRIN_GRID_GEOMETRY_H), 6);
  EXPECT_EQ(exact.geometry_at(TAVRIN_GRID_GEOMETRY_V), 7);
  // -1 stands for no mask, which keeps it apart from a mask that is empty after cleanup.
  EXPECT_EQ(exact.geometry_at(TAVRIN_GRID_GEOMETRY_MASK_PIXELS), -1);
  EXPECT_EQ(exact.geometry_at(TAVRIN_GRID_GEOMETRY_RESERVED), 0);
  EXPECT_EQ(exact.geometry[exact.geometryBytes], 7);  // nothing past the record
  EXPECT_THAT(grid_log(), HasSubstr("  geometry out     : 6 rows / 7 cols written; mask pixels after cleanup = -1"));
  GridCall shortBuffer(chart.image, 6, 5);
  // One byte short drops the whole record, not just its tail, and the call still succeeds with the
  // same cell colours.
  shortBuffer.geometryBytes -= 1;
  ASSERT_EQ(shortBuffer.run(), 1.0);
  EXPECT_EQ(shortBuffer.geometry, std::vector<unsigned char>(shortBuffer.geometry.size(), 7));
  EXPECT_EQ(shortBuffer.dst, exact.dst);
  EXPECT_THAT(grid_log(), HasSubstr("  geometry out     : SKIPPED -- caller buffer is 171 bytes, needs 172"));
  GridCall negative(chart.image, 6, 5);
  negative.geometryBytes = -5;
  ASSERT_EQ(negative.run(), 1.0);
  EXPECT_EQ(negative.geometry[0], 7);
}

TEST_F(GridTest, GridRenderedChartEndToEnd) {
  ChartSpec spec;
  spec.columns = 12;
  spec.rows = 9;
  spec.pitch = 11.5;
  spec.colours = 6;
  spec.symbols = true;
  spec.tenthLines = true;
  const Chart chart = gridcorpus::render_chart(spec);
  GridCall call(chart.image, spec.columns, spec.rows);
  ASSERT_EQ(call.run(), 1.0);
  // Lists 0 to 2 are the row lines' positions, band starts and band ends; lists 3 to 5 are the
  // same for the columns. Each has one entry more than there are cells.
  const std::vector<int32_t> ys = call.geometry_list(0), xs = call.geometry_list(3);
  const std::vector<int32_t> yStart = call.geometry_list(1), yEnd = call.geometry_list(2);
  const std::vector<int32_t> xStart = call.geometry_list(4), xEnd = call.geometry_list(5);
  for (int i = 0; i <= spec.rows; ++i) {
    const int width = 1 + (i % 10 == 0 ? 1 : 0);
    EXPECT_GE(ys[i], chart.yLines[i]) << i;
    EXPECT_LT(ys[i], chart.yLines[i] + width) << i;
    // The band covers the drawn line.
    EXPECT_LE(yStart[i], chart.yLines[i]) << i;
    EXPECT_GE(yEnd[i], chart.yLines[i] + width - 1) << i;
  }
  for (int i = 0; i <= spec.columns; ++i) {
    const int width = 1 + (i % 10 == 0 ? 1 : 0);
    EXPECT_GE(xs[i], chart.xLines[i]) << i;
    EXPECT_LT(xs[i], chart.xLines[i] + width) << i;
    EXPECT_LE(xStart[i], chart.xLines[i]) << i;
    EXPECT_GE(xEnd[i], chart.xLines[i] + width - 1) << i;
  }
  // Every cell takes its palette colour, the symbols notwithstanding.
  for (int r = 0; r < spec.rows; ++r)
    for (int c = 0; c < spec.columns; ++c) {
      EXPECT_EQ(call.cell_colour(c, r), chart.palette[chart.cells[std::size_t(r) * spec.columns + c]]) << c << "," << r;
      EXPECT_EQ(call.cell_alpha(c, r), 255);
    }
  // Overlays and cell indices agree pixel by pixel with the bands.
  const int w = chart.image.width;
  for (int y = 0; y < chart.image.height; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      bool band = false;
      // Rebuilds the bands by brute force from the returned starts and ends, so the pixel outputs
      // are checked against the geometry of the same call, not against the drawn chart.
      for (int k = 0; k <= spec.rows; ++k) band |= y >= yStart[k] && y <= yEnd[k];
      for (int k = 0; k <= spec.columns; ++k) band |= x >= xStart[k] && x <= xEnd[k];
      // Half-open on both axes: a pixel on the first line's position counts as inside, one on the
      // last line's does not. Everything outside has no cell and must read -1.
      const bool inside = y >= ys.front() && y < ys.back() && x >= xs.front() && x < xs.back();
      if (band) {
        ASSERT_EQ(call.gridOverlay[i * 4 + 2], 255) << x << "," << y;
        ASSERT_EQ(call.gridOverlay[i * 4 + 3], 255);
      } else {
        ASSERT_EQ(call.gridOverlay[i * 4 + 3], 0) << x << "," << y;
      }
      if (band || !inside) {
        ASSERT_EQ(call.cellX[i], -1) << x << "," << y;
        ASSERT_EQ(call.cellOverlay[i * 4 + 3], 0);
      } else {
        // upper_bound gives the first line beyond x, and the cell starts one line earlier. With
        // lines at 0, 11 and 23, x = 15 finds index 2 and so column 1.
        const int c = int(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin()) - 1;
        const int r = int(std::upper_bound(ys.begin(), ys.end(), y) - ys.begin()) - 1;
        ASSERT_EQ(call.cellX[i], c) << x << "," << y;
        ASSERT_EQ(call.cellY[i], r) << x << "," << y;
        ASSERT_EQ(call.cellOverlay[i * 4], 255);
        ASSERT_EQ(call.cellOverlay[i * 4 + 3], 255);
      }
    }
  // The count is written even without a mask, so a caller can read the segment buffer after any
  // successful call of this kind.
  EXPECT_EQ(ext::block_get<int32_t>(call.segments.data(), TAVRIN_CAPTURE_SEGMENTS_COUNT), 0);
  const std::string log = grid_log();
  EXPECT_THAT(log, HasSubstr("  HORIZONTAL (rows) lines: 10   assumed spacing "));
  EXPECT_THAT(log, HasSubstr("    fell back        : 0 of 10\r\n"));
  EXPECT_THAT(log, HasSubstr("  cells with NO samples: 0\r\n"));
  EXPECT_THAT(log, HasSubstr("  0 of 108 cells.\r\n"));
  EXPECT_THAT(log, HasSubstr("  no back-stitch mask supplied -- nothing to recover; count written as 0."));
}

// The first call logs its inputs and the null call does not, so finding that section would mean
// the log was appended to and not replaced.
TEST_F(GridTest, GridTwoCallsKeepOnlyTheLastLog) {
  GridCall call(small_chart().image, 6, 5);
  call.run();
  EXPECT_EQ(EstimateGridImage(nullptr), -1.0);
  EXPECT_THAT(grid_log(), Not(HasSubstr("inputs from GML")));
}

TEST_F(GridTest, GridUnwritableLogChangesNothing) {
  const Chart chart = small_chart();
  GridCall logged(chart.image, 6, 5);
  ASSERT_EQ(logged.run(), 1.0);
  // A private folder that is not private: no log, same results.
  const std::string folder = (dir() / "Tavrin").string();
  std::filesystem::permissions(folder, std::filesystem::perms::all);
  GridCall unlogged(chart.image, 6, 5);
  // The first call left a log here; it has to go before the second run, or the check that no file
  // exists would find the old one.
  std::filesystem::remove(folder + "/" TAVRIN_GRID_ESTIMATE_LOG_NAME);
  ASSERT_EQ(unlogged.run(), 1.0);
  EXPECT_FALSE(std::filesystem::exists(folder + "/" TAVRIN_GRID_ESTIMATE_LOG_NAME));
  EXPECT_EQ(unlogged.dst, logged.dst);
  EXPECT_EQ(unlogged.geometry, logged.geometry);
  // Makes the folder private again, since a log is refused for as long as others have access to
  // it.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace tavrin::test

namespace tavrin::test {
namespace {

TEST_F(GridTest, GridWithAMask) {
  ChartSpec spec;
  spec.columns = 8;
  spec.rows = 6;
  spec.pitch = 24;
  const Chart chart = gridcorpus::render_chart(spec);
  GridCall call(chart.image, 8, 6);
  call.withMask = true;
  // Cell (2, 1) filled completely; a traced stroke along row 3's top line;
  // a lone fill pixel in cell (6, 4).
  for (int y = chart.yLines[1] + 1; y < chart.yLines[2]; ++y)
    for (int x = chart.xLines[2] + 1; x < chart.xLines[3]; ++x) call.mark(x, y, 255);
  for (int x = chart.xLines[4]; x <= chart.xLines[6]; ++x)
    for (int d = -1; d <= 1; ++d) call.mark(x, chart.yLines[3] + d, 254);
  // A single pixel fills too little of its cell to be cleared as a fill, and goes in the later 1px
  // step instead.
  call.mark(chart.xLines[6] + 10, chart.yLines[4] + 10, 255);
  ASSERT_EQ(call.run(), 1.0);
  std::size_t marked = 0, minusTwo = 0;
  for (std::size_t i = 0; i < call.cellX.size(); ++i) {
    // The call cleans the mask in place, so these totals describe what is left after the run, not
    // what was marked above.
    marked += call.mask[i * 4 + 3] != 0;
    minusTwo += call.cellX[i] == -2;
    if (call.mask[i * 4 + 3] != 0) {
      ASSERT_EQ(call.cellY[i], -2);
    }
  }
  EXPECT_EQ(marked, minusTwo);
  EXPECT_EQ(marked, std::size_t(3 * (chart.xLines[6] - chart.xLines[4] + 1)));  // only the trace is left
  // The cleared cell votes again; no cell stays unset.
  EXPECT_EQ(call.cell_colour(2, 1), chart.palette[chart.cells[1 * 8 + 2]]);
  // The trace is recovered as two stitches along line 3.
  EXPECT_EQ(call.geometry_at(TAVRIN_GRID_GEOMETRY_MASK_PIXELS), int32_t(marked));
  EXPECT_EQ(ext::block_get<int32_t>(call.segments.data(), TAVRIN_CAPTURE_SEGMENTS_COUNT), 2);
  const std::string log = grid_log();
  EXPECT_THAT(log, HasSubstr("    [mask looks populated.]"));
  EXPECT_THAT(log, HasSubstr("    cleared cell col 2 row 1 -- fill ratio 100.0%"));
  // The fill's one-pixel rims on the bands (88) and the lone pixel go.
  EXPECT_THAT(log, HasSubstr("  mask pixels cleared: 441\r\n"));
  EXPECT_THAT(log, HasSubstr("  1px-thin pixels shaved (no 2x2 support at that spot): 89  (written back"));
  EXPECT_THAT(log, HasSubstr("  cell index buffers: " + std::to_string(marked) + " highlighted pixel(s) set to -2"));
  // A mask over everything: every cell cleared of fill, the call answers.
  GridCall all(chart.image, 8, 6);
  all.withMask = true;
  for (std::size_t i = 3; i < all.mask.size(); i += 4) all.mask[i] = 255;
  ASSERT_EQ(all.run(), 1.0);
  // A mask without segment list is cleaned all the same.
  GridCall noList(chart.image, 8, 6);
  noList.withMask = true;
  noList.withSegments = false;
  // This mask was already cleaned by the first run and holds only the stroke. With nowhere to
  // write segments, recovery is skipped and the call still succeeds.
  noList.mask = call.mask;
  ASSERT_EQ(noList.run(), 1.0);
  EXPECT_THAT(grid_log(), HasSubstr("  no segment buffer supplied by the caller -- skipped."));
}

TEST_F(GridTest, GridPicturesThatAreNoChart) {
  // Tiny, blank and noise pictures: answered or refused, never a crash.
  Image tiny(2, 2, {9, 9, 9});
  // One cell needs two lines each way, which just fits into 2 x 2 pixels.
  GridCall two(tiny, 1, 1);
  EXPECT_EQ(two.run(), 1.0);
  Image blank(50, 40, {255, 255, 255});
  GridCall b(blank, 7, 5);
  EXPECT_EQ(b.run(), 1.0);
  // A picture without any line signal is not a failure: the call returns 1 and only the log
  // carries the warning.
  EXPECT_THAT(grid_log(), HasSubstr("[WARNING: almost no variation -- no line signal in this image]"));
  Image noise(64, 48, {0, 0, 0});
  gridcorpus::add_noise(noise, 80, 9);
  // 20 columns over 64 pixels put the lines about 3 pixels apart, with no real line to find.
  GridCall n(noise, 20, 15);
  EXPECT_EQ(n.run(), 1.0);
}

}  // namespace
}  // namespace tavrin::test
