// The grid estimate: its block, its buffers and their reuse, its failures,
// and the result surfaces it builds.
#include "capture/grid_estimate.hpp"
#include "capture/undo_history.hpp"
#include "image/layer_buffers.hpp"
#include "capture_fixture.hpp"
#include "grid_fake.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"

#include <algorithm>

using namespace tavrin;

// Runs the grid estimate against a scripted library function and checks what it sends, which
// buffers it reuses, how it fails and which surfaces it builds. picture() sets the capture's size
// and picture and scripts matching line positions, run() starts the estimate, and the global grid
// then holds the block that was sent. GridResults narrows this to the overlays, which are compared
// with probed pixels and with a second drawing made by StripDrawing. The script is shared state,
// so SetUp resets it and binds the function again before the body of a test.
class GridEstimate : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    grid = GridScript();
    ext_estimate_grid_image.bind(&scripted_grid);
  }
  // A capture picture of w x h in the grid stage.
  void picture(int w, int h, int columns, int rows) {
    sizes(w, h, columns, rows);
    cap().surfImageCaptureStitch = surface(w, h, 0xFFC0C0C0);
    cap().buffImageCaptureStitch = buffer(int64_t{w} * h * 4);
    // Copies the surface into the buffer, so both hold the same picture and either can stand in
    // for the other when one is lost.
    rt::buffer_get_surface(cap().buffImageCaptureStitch, cap().surfImageCaptureStitch, 0);
    // Scripts columns + 1 vertical and rows + 1 horizontal lines; tests that want other geometry
    // must change the script after this call.
    grid.even(w, h, columns, rows);
  }
  void run() { image_capture_estimate_main_preview_blue_grid_red_cells_exclude_yellow_mask(records()); }
  // The buffers with one word per picture pixel, in a fixed order so that two lists of handles can
  // be compared to see whether buffers were reused.
  std::vector<rt::Buffer> six() {
    CaptureTab& k = cap();
    return {k.buffImageCaptureYellowOverlayStitch, k.buffImageCaptureBlueOverlayStitch,
            k.buffImageCaptureCellIndexXStitch,    k.buffImageCaptureCellIndexYStitch,
            k.buffImageCaptureRedOverlayStitch,    k.buffImageCaptureGreenOverlayStitch};
  }
  static void* address(rt::Buffer b) { return rt::buffer_get_address(b); }
  uint32_t px(rt::Surface s, int x, int y) { return rt::surface_getpixel_ext(s, x, y); }
};

TEST_F(GridEstimate, SendsOneBlockOfTheCapturesBuffers) {
  picture(120, 90, 10, 20);
  run();
  ASSERT_EQ(grid.calls, 1);
  CaptureTab& k = cap();
  EXPECT_TRUE(k.imageCaptureEstimateGridSuccess);
  // Offsets are in bytes into the recorded copy of the block. Width, height, columns and rows are
  // four 32-bit values, followed by two doubles.
  EXPECT_EQ(grid.at<int32_t>(0), 120);
  EXPECT_EQ(grid.at<int32_t>(4), 90);
  EXPECT_EQ(grid.at<int32_t>(8), 10);
  EXPECT_EQ(grid.at<int32_t>(12), 20);
  EXPECT_DOUBLE_EQ(grid.at<double>(16), 0.25 * 0.45);
  EXPECT_DOUBLE_EQ(grid.at<double>(24), 0.13 * 3);
  EXPECT_EQ(grid.address(32), address(k.buffImageCaptureBlueOverlayStitch));
  EXPECT_EQ(grid.address(40), address(k.buffImageCaptureRedOverlayStitch));
  EXPECT_EQ(grid.address(48), address(k.buffImageCapturePreviewMainStitch));
  EXPECT_EQ(grid.address(56), address(k.buffImageCaptureYellowOverlayStitch));
  EXPECT_EQ(grid.address(64), address(k.buffImageCaptureCellIndexXStitch));
  EXPECT_EQ(grid.address(72), address(k.buffImageCaptureCellIndexYStitch));
  EXPECT_EQ(grid.address(80), address(k.buffImageCaptureBackStitchSegments));
  EXPECT_EQ(grid.at<int32_t>(88), 14);
  // This address follows a 32-bit value directly and so is not on an 8-byte boundary;
  // grid.address() copies the bytes out, which works at any offset.
  EXPECT_EQ(grid.address(92), address(k.buffImageCaptureStitch));
  EXPECT_EQ(grid.at<int32_t>(108), 400);
  EXPECT_EQ(grid.address(112), address(k.buffImageCaptureGreenOverlayStitch));
  // The byte size of one picture-sized buffer, 120 * 90 * 4 = 43200, sent as 64 bits.
  EXPECT_EQ(grid.at<uint64_t>(120), 120u * 90 * 4);
  EXPECT_EQ(rt::buffer_get_size(k.buffImageCaptureBackStitchSegments), 19204);
  // One word per cell: 10 * 20 * 4 = 800. The back-stitch preview below works out to 8 x 8 pixels
  // a cell: 80 * 160 * 4 = 51200.
  EXPECT_EQ(rt::buffer_get_size(k.buffImageCapturePreviewMainStitch), 800);
  EXPECT_EQ(rt::buffer_get_size(k.buffImageCapturePreviewBackStitch), 51200);
  for (rt::Buffer b : six()) EXPECT_EQ(rt::buffer_get_size(b), 120 * 90 * 4);
  EXPECT_EQ(k.listImageCaptureCompressedUndoRedo.size(), 1u);
}

TEST_F(GridEstimate, RebuildsALostPictureOrSaysThereIsNone) {
  picture(40, 30, 4, 3);
  // The surface is gone but the buffer still has the picture, so the estimate can bring the
  // surface back from it.
  rt::gfx::lose_all_surfaces();
  run();
  EXPECT_TRUE(cap().imageCaptureEstimateGridSuccess);
  EXPECT_EQ(px(cap().surfImageCaptureStitch, 5, 5), 0xFFC0C0C0u);

  // With both copies gone there is nothing to rebuild from. The run must then stop before it
  // allocates, calls the library or adds a step.
  cap().surfImageCaptureStitch.reset();
  cap().buffImageCaptureStitch.reset();
  const Live before;
  const size_t steps = cap().listImageCaptureCompressedUndoRedo.size();
  debug.clear();
  run();
  EXPECT_FALSE(cap().imageCaptureEstimateGridSuccess);
  // Compares the whole log, so a second message about the same failure would also be caught.
  EXPECT_EQ(debug, (std::vector<std::string>{"capture estimate: no source image"}));
  EXPECT_EQ(Live(), before);
  EXPECT_EQ(cap().listImageCaptureCompressedUndoRedo.size(), steps);
  // Still the one call from the first run.
  EXPECT_EQ(grid.calls, 1);
}

TEST_F(GridEstimate, KeepsBuffersOfTheSizeAndReplacesOthers) {
  picture(40, 30, 4, 3);
  run();
  const std::vector<rt::Buffer> first = six();
  // Set in the buffer by hand between two runs of equal size, to show that reuse of the mask does
  // not clear it.
  set_word(cap().buffImageCaptureYellowOverlayStitch, 7, 0xFF00FFFF);  // a mark
  run();
  EXPECT_EQ(six(), first);
  EXPECT_EQ(word(cap().buffImageCaptureYellowOverlayStitch, 7), 0xFF00FFFFu);  // marks are kept

  picture(50, 30, 4, 3);  // a new rectangle
  run();
  // The handles saved before the change must be dead: buffers of the old size are freed, not left
  // behind.
  for (rt::Buffer b : first) EXPECT_FALSE(rt::buffer_exists(b));
  for (rt::Buffer b : six()) EXPECT_EQ(rt::buffer_get_size(b), 50 * 30 * 4);
  EXPECT_EQ(rt::surface_get_width(cap().surfImageCaptureBlueOverlayStitch), 50);
  // The old mark at word 7 does not carry over, since the same word would be another pixel
  // position in a picture of another width.
  EXPECT_EQ(word(cap().buffImageCaptureYellowOverlayStitch, 7), 0u);
}

TEST_F(GridEstimate, TakesFromThePoolNewestFirstAndEmptiesAPooledMask) {
  picture(40, 30, 4, 3);
  const int64_t S = 40 * 30 * 4;
  // Two buffers fit exactly at 4800 bytes and one does not. The 0x55 filling makes it visible
  // whether a reused buffer was cleared.
  const rt::Buffer older = buffer(S, 0x55), newer = buffer(S, 0x55), other = buffer(100);
  SparePool& pool = cap().imageCaptureSpareBuffs;
  pool.buffs.emplace_back(older);
  pool.buffs.emplace_back(other);
  // A handle with no buffer behind it must be dropped on the way, not handed out.
  pool.buffs.emplace_back(rt::Buffer(999999));  // gone
  pool.buffs.emplace_back(newer);
  run();
  EXPECT_EQ(cap().buffImageCaptureYellowOverlayStitch.get(), newer);  // the mask is prepared first
  EXPECT_EQ(cap().buffImageCaptureBlueOverlayStitch.get(), older);
  EXPECT_EQ(word(newer, 100), 0u);  // a pooled mask starts empty
  // Of four entries two were taken and the dead one was removed, which leaves the 100-byte buffer.
  ASSERT_EQ(pool.size(), 1u);
  EXPECT_EQ(pool.buffs[0].get(), other);  // another size stays
}

TEST_F(GridEstimate, ADeletedMaskComesBackEmpty) {
  picture(40, 30, 4, 3);
  run();
  // Surface and buffer both go, so no old marks remain to restore the mask from.
  cap().surfImageCaptureYellowOverlayStitch.reset();
  cap().buffImageCaptureYellowOverlayStitch.reset();
  run();
  EXPECT_EQ(rt::buffer_get_size(cap().buffImageCaptureYellowOverlayStitch), 40 * 30 * 4);
  for (int64_t i = 0; i < 40 * 30; i += 97) EXPECT_EQ(word(cap().buffImageCaptureYellowOverlayStitch, i), 0u);
}

TEST_F(GridEstimate, AWrongSizePictureBufferIsCopiedFromTheSurfaceForTheCall) {
  picture(40, 30, 4, 3);
  // Sixteen bytes cannot hold 40 * 30 pixels, so the call must get its pixels from the surface
  // instead.
  cap().buffImageCaptureStitch = buffer(16);
  run();
  EXPECT_TRUE(cap().imageCaptureEstimateGridSuccess);
  // Just the address is compared. The buffer behind it was made for the call and may be gone by
  // now, so it must not be read.
  EXPECT_NE(grid.address(92), address(cap().buffImageCaptureStitch));
  EXPECT_EQ(rt::buffer_get_size(cap().buffImageCaptureStitch), 16);
}

TEST_F(GridEstimate, AFailedCallClearsGreenKeepsTheMaskAndAddsNoStep) {
  // The refusing function comes first because the second pass unbinds it, and that would last into
  // a later pass.
  for (bool bound : {true, false}) {
    SCOPED_TRACE(bound ? "refused" : "unbound");
    // A fresh tab drops the buffers, surfaces and steps of the pass before, so the checks for
    // absent surfaces and steps start from nothing.
    control.capture[0] = CaptureTab();
    picture(40, 30, 4, 3);
    // Both buffers are given the right size so that they are reused. Their different fillings then
    // show that the failure clears green and leaves the mask alone.
    cap().buffImageCaptureYellowOverlayStitch = buffer(40 * 30 * 4, 0x7F);
    cap().buffImageCaptureGreenOverlayStitch = buffer(40 * 30 * 4, 0xFF);
    grid.result = -1;
    if (!bound) ext_estimate_grid_image.bind(nullptr);
    debug.clear();
    run();
    EXPECT_FALSE(cap().imageCaptureEstimateGridSuccess);
    EXPECT_EQ(logged("Failed to estimate grid image"), 1);
    EXPECT_EQ(word(cap().buffImageCaptureGreenOverlayStitch, 33), 0u);
    EXPECT_EQ(word(cap().buffImageCaptureYellowOverlayStitch, 33), 0x7F7F7F7Fu);
    EXPECT_TRUE(cap().listImageCaptureCompressedUndoRedo.empty());
    EXPECT_TRUE(cap().surfImageCapturePreviewMainStitch.is_none());
    EXPECT_TRUE(cap().surfImageCaptureYellowOverlayStitch.is_none());
    EXPECT_EQ(word(cap().buffImageCaptureBackStitchSegments, 0), 0u);
  }
}

// A failed estimate clears the coloured back stitches in place; the next
// step records that, whichever slots it names, so undo and redo never bring
// the old marks back.
TEST_F(GridEstimate, AFailedCallsClearedGreenIsRecordedByTheNextStep) {
  picture(40, 30, 4, 3);
  run();
  ASSERT_TRUE(cap().imageCaptureEstimateGridSuccess);
  set_word(cap().buffImageCaptureGreenOverlayStitch, 33, 0xFF00FF00);  // a thread given to a back stitch
  // The third argument is a set of bits, one per slot. This step records the marked green buffer,
  // which is what a later step could wrongly repeat.
  image_capture_add_buffer_to_undo_redo_list(records(), true, 1u << kCaptureSlotGreenOverlay);
  grid.result = -1;
  run();
  ASSERT_EQ(word(cap().buffImageCaptureGreenOverlayStitch, 33), 0u);
  // Names just the thread slot, although green was cleared since the last step; the new step must
  // hold the cleared green all the same.
  image_capture_add_buffer_to_undo_redo_list(records(), true, 1u << kCaptureSlotDmcStitches);
  const auto& steps = cap().listImageCaptureCompressedUndoRedo;
  ASSERT_EQ(steps.size(), 3u);
  // Steps hold compressed buffers; passing false unpacks them. The unpacked buffer belongs to the
  // caller and is deleted at the end.
  const auto raw = image_decompress_compress_buffers({steps.back().buffs[kCaptureSlotGreenOverlay]}, false);
  ASSERT_TRUE(raw);
  EXPECT_EQ(word((*raw)[0], 33), 0u) << "the step kept the marks from before the failed estimate";
  rt::buffer_delete((*raw)[0]);
}

// The sizes are set directly instead of through picture(), so no picture of 2^31 pixels is ever
// made. 65536 * 32768 is one more than a signed 32-bit count can hold. A refusal must come before
// any allocation or library call.
TEST_F(GridEstimate, SizesTheCaptureDoesNotAllowFailAtOnce) {
  struct Case {
    const char* name;
    double w, h, columns, rows;
  } cases[] = {{"no columns", 40, 30, 0, 3},        {"501 rows", 40, 30, 4, 501},
               {"no picture", 0, 30, 4, 3},         {"2^31 pixels", 65536, 32768, 4, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    tab().imageCaptureStitchWidth = static_cast<int>(k.w);
    tab().imageCaptureStitchHeight = static_cast<int>(k.h);
    tab().imageCaptureGridCellValue = {k.columns, k.rows, 0, 0};
    const Live before;
    debug.clear();
    run();
    EXPECT_EQ(Live(), before);
    EXPECT_EQ(grid.calls, 0);
    EXPECT_EQ(logged("Failed to estimate grid image"), 1);
  }
}

// A 100 x 80 picture of 4 columns and 2 rows. even() puts the vertical lines at 0, 25, 50, 75 and
// 99 and the horizontal ones at 0, 40 and 79, each with a band one pixel either side; the probe
// points in the tests follow from these numbers.
class GridResults : public GridEstimate {
 protected:
  static constexpr uint32_t kBlue = 0xFFFF5A1E, kRed = 0xFF0000FF;
  void SetUp() override {
    GridEstimate::SetUp();
    picture(100, 80, 4, 2);
  }
  rt::Surface blue() { return cap().surfImageCaptureBlueOverlayStitch; }
  rt::Surface red() { return cap().surfImageCaptureRedOverlayStitch; }
};

TEST_F(GridResults, OverlaysAreDrawnFromTheBands) {
  run();
  // Bands: rows -1..1 (clamped), 39..41, 78..80 (clamped); columns likewise.
  for (int y : {0, 1, 39, 41, 78, 79}) EXPECT_EQ(px(blue(), 60, y), kBlue) << y;
  // Taken at y 60, which lies between the row bands 39..41 and 78..80, so blue here can come from
  // a column band alone.
  for (int x : {0, 24, 26, 74, 99}) EXPECT_EQ(px(blue(), x, 60), kBlue) << x;
  EXPECT_EQ(px(blue(), 60, 60), 0u);
  // Point (60, 60) is between the column bands 49..51 and 74..76 and between two row bands, so it
  // lies inside a cell.
  EXPECT_EQ(px(red(), 60, 60), kRed);
  for (auto [x, y] : {std::pair{60, 40}, {25, 60}, {60, 1}, {99, 60}, {60, 79}}) EXPECT_EQ(px(red(), x, y), 0u);
  // The library's own overlay pixels stay in the buffers.
  EXPECT_EQ(word(cap().buffImageCaptureBlueOverlayStitch, 5), 0x11111111u);
  EXPECT_EQ(word(cap().buffImageCaptureRedOverlayStitch, 5), 0x22222222u);
  EXPECT_TRUE(same_pixels(cap().surfImageCapturePreviewMainStitch, cap().buffImageCapturePreviewMainStitch));
  EXPECT_TRUE(same_pixels(cap().surfImageCapturePreviewBackStitch, cap().buffImageCapturePreviewBackStitch));
  EXPECT_EQ(px(cap().surfImageCaptureYellowOverlayStitch, 3, 3), 0u);
  EXPECT_EQ(cap().listImageCaptureCompressedUndoRedo.size(), 1u);
}

TEST_F(GridResults, ColumnsOutsideTheCellBoxAreNeither) {
  // The lines now leave a margin on both sides: x 2 is before the first band at 4..6 and x 95
  // after the last at 89..91.
  grid.pos[1] = {5, 30, 50, 70, 90};
  grid.first[1] = {4, 29, 49, 69, 89};
  grid.last[1] = {6, 31, 51, 71, 91};
  run();
  for (int x : {2, 95}) {
    EXPECT_EQ(px(blue(), x, 60), 0u) << x;
    EXPECT_EQ(px(red(), x, 60), 0u) << x;
  }
  // The cell box ends at 90 - 1 = 89, but 89 already belongs to the last band, so 88 is the last
  // red column.
  EXPECT_EQ(px(red(), 88, 60), kRed);  // x1 is the last line less one
}

TEST_F(GridResults, ALastLineNotAfterTheFirstLeavesRedEmpty) {
  // The box would run from row 40 to row 39, so it has no rows. The probes below step over the
  // whole picture.
  grid.pos[0] = {40, 40, 40};
  run();
  for (int y = 0; y < 80; y += 7)
    for (int x = 0; x < 100; x += 9) EXPECT_EQ(px(red(), x, y), 0u);
}

TEST_F(GridResults, GeometryOfOtherCountsIsUploadedAndTheMaskShown) {
  struct Case {
    const char* name;
    // Two rows need three horizontal lines. With two the geometry does not fit the grid, and the
    // library's own overlay pixels are shown instead of drawn bands.
    int horizontal;
    int32_t maskPixels;
  } cases[] = {{"H 2", 2, 0}, {"mask pixels left", 3, 12}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Restores the full line lists, which the previous pass may have cut short.
    picture(100, 80, 4, 2);
    grid.pos[0].resize(size_t(k.horizontal)), grid.first[0].resize(size_t(k.horizontal)),
        grid.last[0].resize(size_t(k.horizontal));
    grid.maskPixels = k.maskPixels;
    cap().buffImageCaptureYellowOverlayStitch = buffer(100 * 80 * 4, 0x40);
    run();
    const bool uploaded = k.horizontal != 3;
    // 0x11 and 0x22 are the bytes the scripted function writes into the overlay buffers, so these
    // values prove an upload.
    EXPECT_EQ(px(blue(), 60, 60), uploaded ? 0x11111111u : 0u);
    EXPECT_EQ(px(red(), 60, 60), uploaded ? 0x22222222u : kRed);
    EXPECT_EQ(px(cap().surfImageCaptureYellowOverlayStitch, 3, 3), 0x40404040u);
  }
}

// The overlays as the grid's bands drawn through the renderer: a one-pixel
// strip per axis stretched over the picture, the row bands erasing the red.
// The estimate writes the pixels directly; they must match this drawing.
struct StripDrawing {
  Owned<rt::Surface> blue, red;
  // Works from the script alone and never reads the capture, so it gives an independent picture to
  // compare with.
  StripDrawing(const GridScript& g, int w, int h) {
    // Marks the positions covered by a band, clipped to the picture. A band wholly outside, such
    // as -40..-20, gives a loop from 0 to -20 and marks nothing.
    auto bands = [&](int axis, int extent) {
      std::vector<uint32_t> on(size_t(extent), 0);
      for (size_t k = 0; k < g.first[axis].size(); ++k)
        for (int i = std::max(0, g.first[axis][k]); i <= std::min(extent - 1, g.last[axis][k]); ++i) on[size_t(i)] = 1;
      return on;
    };
    const std::vector<uint32_t> rows = bands(0, h), columns = bands(1, w);
    // The box runs from the first line to one pixel before the last, and may reach outside the
    // picture.
    const int x0 = g.pos[1].front(), x1 = g.pos[1].back() - 1, y0 = g.pos[0].front(), y1 = g.pos[0].back() - 1;
    std::vector<uint32_t> rowStrip(size_t(h), 0), columnStrip(size_t(w), 0), cellStrip(size_t(w), 0);
    for (int y = 0; y < h; ++y) rowStrip[size_t(y)] = rows[size_t(y)] ? 0xFFFF5A1Eu : 0;
    for (int x = 0; x < w; ++x) {
      columnStrip[size_t(x)] = columns[size_t(x)] ? 0xFFFF5A1Eu : 0;
      // Red columns leave out the column bands here; the row bands are erased later, because one
      // strip cannot vary along both axes.
      cellStrip[size_t(x)] = !columns[size_t(x)] && x >= x0 && x <= x1 ? 0xFF0000FFu : 0;
    }
    const Owned<rt::Surface> rowSurf = strip(rowStrip, 1, h), columnSurf = strip(columnStrip, w, 1),
                             cellSurf = strip(cellStrip, w, 1);
    // Filtering off keeps the stretched pixels at their exact values, which the byte comparison
    // needs.
    rt::gpu_set_texfilter(false);
    blue = rt::surface_create(w, h);
    rt::surface_set_target(blue);
    rt::draw_surface_stretched(rowSurf, 0, 0, w, h);
    rt::draw_surface_stretched(columnSurf, 0, 0, w, h);
    rt::surface_reset_target();
    red = rt::surface_create(w, h);
    rt::surface_set_target(red);
    // Lines such as 40, 40, 40 give y1 = 39 and a height of 0, so nothing is drawn.
    if (y1 >= y0) rt::draw_surface_stretched(cellSurf, 0, y0, w, y1 - y0 + 1);
    // The result is the target times one minus the strip's alpha: opaque band rows become 0 and
    // clear rows keep their red.
    rt::gpu_set_blendmode_ext(rt::bm_zero, rt::bm_inv_src_alpha);
    rt::draw_surface_stretched(rowSurf, 0, 0, w, h);
    // Blend mode is renderer state that outlives this constructor, so it is set back for later
    // drawing.
    rt::gpu_set_blendmode(rt::bm_normal);
    rt::surface_reset_target();
  }
  static Owned<rt::Surface> strip(const std::vector<uint32_t>& px, int w, int h) {
    const Owned<rt::Buffer> b(rt::buffer_create(int64_t{w} * h * 4, rt::buffer_fixed, 1));
    std::memcpy(rt::buffer_get_address(b), px.data(), px.size() * 4);
    Owned<rt::Surface> s(rt::surface_create(w, h));
    rt::buffer_set_surface(b, s, 0);
    return s;
  }
};

// Sizes are compared first, so the byte comparison covers the same extent in both surfaces.
bool same_surfaces(rt::Surface a, rt::Surface b) {
  const rt::SurfacePixels p = rt::surface_pixels(a), q = rt::surface_pixels(b);
  return p.width == q.width && p.height == q.height &&
         std::memcmp(p.data, q.data, size_t(p.size_bytes())) == 0;
}

bool all_clear(rt::Surface s) {
  const rt::SurfacePixels p = rt::surface_pixels(s);
  // A surface without pixel data counts as not clear, so a missing one cannot pass.
  return p.data != nullptr && std::all_of(p.data, p.data + p.size_bytes(), [](uint8_t v) { return v == 0; });
}

TEST_F(GridResults, OverlaysMatchTheBandsDrawnAsStripsAlsoOnKeptSurfaces) {
  struct Case {
    const char* name;
    std::vector<int32_t> pos[2], first[2], last[2];
  } cases[] = {
      {"even, clamped at the edges", {}, {}, {}},
      {"columns outside the cell box",
       {{0, 40, 79}, {5, 30, 50, 70, 90}},
       {{-1, 39, 78}, {4, 29, 49, 69, 89}},
       {{1, 41, 80}, {6, 31, 51, 71, 91}}},
      {"last line before the first", {{40, 40, 40}, {}}, {{39, 39, 39}, {}}, {{41, 41, 41}, {}}},
      {"lines past the picture",
       {{-30, 40, 200}, {-10, 20, 40, 60, 150}},
       {{-40, 38, 190}, {-12, 18, 38, 58, 140}},
       {{-20, 42, 210}, {-8, 22, 42, 62, 160}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    picture(100, 80, 4, 2);
    // An empty list keeps the lines from even(), which lets a case change one axis and leave the
    // other.
    for (int axis = 0; axis < 2; ++axis)
      if (!k.pos[axis].empty()) grid.pos[axis] = k.pos[axis], grid.first[axis] = k.first[axis], grid.last[axis] = k.last[axis];
    const StripDrawing want(grid, 100, 80);
    // The second pass starts from surfaces filled with 0x6B, so a pixel the estimate fails to
    // write shows up as a difference.
    for (int pass = 0; pass < 2; ++pass) {
      run();
      EXPECT_TRUE(same_surfaces(blue(), want.blue)) << pass;
      EXPECT_TRUE(same_surfaces(red(), want.red)) << pass;
      // No mask pixels: the mask's surface is clear, as green's is.
      for (rt::Surface s : {cap().surfImageCaptureYellowOverlayStitch.get(), cap().surfImageCaptureGreenOverlayStitch.get()})
        EXPECT_TRUE(all_clear(s)) << pass;
      // Stale pixels on the kept surfaces are all replaced by the next run.
      for (rt::Surface s : {blue(), red(), cap().surfImageCaptureYellowOverlayStitch.get(),
                            cap().surfImageCaptureGreenOverlayStitch.get()})
        std::memset(rt::surface_pixels(s).data, 0x6B, 100 * 80 * 4);
    }
  }
}

TEST_F(GridResults, AFailedEstimateFreesTheKeptOverlaySurfaces) {
  // A success first, so that there are surfaces for the failure to free.
  run();
  grid.result = -1;
  run();
  EXPECT_FALSE(rt::surface_exists(cap().surfImageCaptureRedOverlayStitch));
  EXPECT_FALSE(rt::surface_exists(cap().surfImageCaptureYellowOverlayStitch));
  EXPECT_FALSE(rt::surface_exists(cap().surfImageCaptureGreenOverlayStitch));
}
