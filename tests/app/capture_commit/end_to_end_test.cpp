// A scanned chart captured to its end through the capture's entry points, as
// the image tab's tools call them: the border and stitch count, the grid
// reading, a traced mask over each back stitch, the true thread given to
// every cell and back-stitch colour, an undo and a redo, and the commit. The
// chart's truth then measures the result.
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "../../../tools/grid-corpus/backstitch.hpp"
#include "api/backstitch.h"
#include "api/fill.h"
#include "app/capture/capture_fixture.hpp"
#include "capture/assign_thread.hpp"
#include "capture/border_estimate.hpp"
#include "capture/dmc_cells.hpp"
#include "capture/grid_estimate.hpp"
#include "capture/mask_edits.hpp"
#include "capture/pending.hpp"
#include "capture/ui_router_pending.hpp"
#include "colorpicker/picker_actions.hpp"
#include "dialogs/actions.hpp"
#include "shell/capture_actions.hpp"
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "ext/backstitch.hpp"
#include "ext/fill.hpp"
#include "ext/palette.hpp"
#include "image/layer_buffers.hpp"
#include "image/undo_history.hpp"
#include "support/temp_dir.hpp"

using namespace tavrin;
namespace gc = tavrin::gridcorpus;

namespace {

// The floors the capture must reach on this chart, a little under what it
// measured (cells 1.000; back stitches recall 0.979, precision 0.990, colour
// agreement 0.705).
constexpr double kMinCellShare = 0.95;
constexpr double kMinRecall = 0.9, kMinPrecision = 0.9, kMinColourAgreement = 0.65;

uint32_t rgba(const gc::Rgb& c) { return 0xFF000000u | uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16; }
double bgr(const gc::Rgb& c) { return double(uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16); }

}  // namespace

class EndToEnd : public CaptureTest {
 protected:
  static constexpr int C = 40, R = 30;
  void SetUp() override {
    CaptureTest::SetUp();
    if (std::getenv("TAVRIN_SLOW_TESTS") == nullptr) GTEST_SKIP() << "set TAVRIN_SLOW_TESTS to run the whole capture";
    std::filesystem::permissions(logs_.path(), std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", logs_.path().c_str(), 1);  // the library's logs
    ext_estimate_stitch_count.bind(&EstimateStitchCount);
    ext_paint_polyline_to_mask.bind(&PaintPolylineToMask);
    ext_paint_dmc_assigned_cells.bind(&PaintDmcAssignedCells);
    ext_paint_back_stitch_assigned_highlight.bind(&PaintBackStitchAssignedHighlight);
    ext_extract_back_stitch_segments.bind(&ExtractBackStitchSegments);
    register_capture_dialog_actions();

    gc::ChartSpec spec;
    spec.columns = C, spec.rows = R, spec.pitch = 14, spec.margin = 12, spec.colours = 6, spec.seed = 7;
    chart_ = gc::render_chart(spec);
    std::mt19937 rng(11);
    stitches_ = gc::make_stitches(C, R, 12, rng);
    for (size_t i = 0; i < stitches_.size(); ++i) stitches_[i].colour = gc::kStitchColours[i % 2];
    std::vector<uint8_t> mask;
    gc::print_stitches(chart_.image, mask, chart_.xLines, chart_.yLines, spec.lineWidth, stitches_,
                       gc::MaskStyle::Traced, rng);
    gc::blur(chart_.image, 1);
    gc::add_noise(chart_.image, 3, 5);
    gc::jpeg_round_trip(chart_.image, 80);

    const gc::Image& im = chart_.image;
    ImageTab& t = tab();
    t.imageMainStitchWidth = im.width;
    t.imageMainStitchHeight = im.height;
    Owned<rt::Buffer> main(buffer(int64_t{im.width} * im.height * 4));
    std::memcpy(rt::buffer_get_address(main), im.rgba.data(), im.rgba.size());
    t.surfImageMainStitch = rt::surface_create(im.width, im.height);
    rt::buffer_set_surface(main, t.surfImageMainStitch, 0);
    image_add_buffer_to_undo_redo_list(control.image[control.projectState.tabIndex]);  // the picture as the tab's first step
    t.imageToggleCapture = true;
    t.imageCaptureState = CaptureStep::Settled;
  }
  void TearDown() override {
    ::unsetenv("XDG_RUNTIME_DIR");
    CaptureTest::TearDown();
  }
  // The picture pixel of a lattice node, inside the capture picture.
  double node_x(int n) { return gc::node_pixel(chart_.xLines, 1, n) + 0.5 - tab().imageCaptureStartX; }
  double node_y(int n) { return gc::node_pixel(chart_.yLines, 1, n) + 0.5 - tab().imageCaptureStartY; }

  gc::Chart chart_;
  std::vector<gc::TrueStitch> stitches_;
  tavrin::test::TempDir logs_;
};

// Every distinct cell colour of the noisy preview is one thread given, each
// with its capture undo step: minutes under the sanitizers, so the test runs
// only when TAVRIN_SLOW_TESTS is set.
TEST_F(EndToEnd, AScannedChartIsCapturedWithItsThreadsAndUndoneInOneStep) {
  ImageTab& t = tab();
  // "Estimate Border", then the stitch count of the new rectangle.
  const std::array<double, 4> border = image_capture_estimate_borders(tab(), 20);
  ASSERT_GE(border[0], 0) << "no border found";
  t.imageCaptureStartX = static_cast<int>(border[0]), t.imageCaptureStartY = static_cast<int>(border[1]);
  t.imageCaptureEndX = static_cast<int>(border[2]), t.imageCaptureEndY = static_cast<int>(border[3]);
  image_capture_redraw_black_overlay(records());
  image_capture_get_stitch_dimension_count(tab());
  const bool counted = t.imageCaptureGridCellValue[0] == C && t.imageCaptureGridCellValue[1] == R;
  if (!counted) {
    std::printf("stitch count missed: %g x %g, typed %d x %d\n", t.imageCaptureGridCellValue[0],
                t.imageCaptureGridCellValue[1], C, R);
    t.imageCaptureGridCellValue[0] = C, t.imageCaptureGridCellValue[1] = R;
  }
  // "Next".
  show_message_box(control.ui, "borders###", messageBoxVerifyBorders);
  show_message_box_continue_okay(control);
  ASSERT_TRUE(cap().imageCaptureEstimateGridSuccess);

  // Each back stitch traced with CTRL-clicks at its two ends; a grid reading
  // follows every trace.
  for (const gc::TrueStitch& s : stitches_) {
    rt::DsList line = rt::ds_list_create();
    rt::ds_list_add(line, node_x(s.x1), node_y(s.y1), node_x(s.x2), node_y(s.y2));
    image_capture_yellow_line(records(), line, 2);
    rt::ds_list_destroy(line);
    image_capture_estimate_main_preview_blue_grid_red_cells_exclude_yellow_mask(records());
    ASSERT_TRUE(cap().imageCaptureEstimateGridSuccess);
  }

  // DMC mode: every cell still without a thread gets its true one (the
  // picker floods the cells of its preview colour).
  cap().imageToggleCaptureDmcBackStitchesMode = false;
  cap().imageCaptureTagCellBackStitch = false;
  int threadsGiven = 0;
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) {
      if (capture_dmc_cell_has_thread(rt::buffer_exists(cap().buffImageCaptureDmcStitches)
                                          ? word(cap().buffImageCaptureDmcStitches, r * C + c)
                                          : kCaptureNoThread))
        continue;
      if ((word(cap().buffImageCapturePreviewMainStitch, r * C + c) >> 24) == 0) continue;
      cap().imageCaptureAddDmcColorX = c, cap().imageCaptureAddDmcColorY = r;
      image_capture_assign_dmc_thread(records(),
                                      bgr(chart_.palette[size_t(chart_.cells[size_t(r) * C + c])]));
      ++threadsGiven;
    }
  std::printf("threads given to cells: %d\n", threadsGiven);
  // Each back-stitch colour the reading found: a click on a highlighted
  // pixel of that picture colour, with the thread of the stitch under it.
  const rt::Buffer seg = cap().buffImageCaptureBackStitchSegments;
  const int count = int(word(seg, 0));
  std::set<uint32_t> given;
  const int W = int(t.imageCaptureStitchWidth), H = int(t.imageCaptureStitchHeight);
  for (int i = 0; i < count; ++i) {
    const uint32_t detected = word(seg, 1 + 6 * i + 4) & 0xFFFFFFu;
    if (!given.insert(detected).second) continue;
    for (int p = 0; p < W * H; ++p) {
      if ((word(cap().buffImageCaptureYellowOverlayStitch, p) >> 24) == 0) continue;
      if ((word(cap().buffImageCaptureStitch, p) & 0xFFFFFFu) != detected) continue;
      // The true stitch nearest the pixel.
      const double px = p % W + 0.5, py = p / W + 0.5;
      double best = 1e18;
      gc::Rgb thread{};
      for (const gc::TrueStitch& s : stitches_) {
        const double mx = (node_x(s.x1) + node_x(s.x2)) / 2, my = (node_y(s.y1) + node_y(s.y2)) / 2;
        const double d = (mx - px) * (mx - px) + (my - py) * (my - py);
        if (d < best) best = d, thread = s.colour;
      }
      cap().imageCaptureTagCellBackStitch = true;
      cap().imageCapturePaintBackStitchX = px, cap().imageCapturePaintBackStitchY = py;
      image_capture_assign_dmc_thread(records(), bgr(thread));
      break;
    }
  }

  // An undo and a redo inside the capture.
  const int steps = cap().imageCaptureUndoRedoIndex;
  image_capture_undo_redo_changes(records(), control.ui[0], false);
  EXPECT_EQ(cap().imageCaptureUndoRedoIndex, steps - 1);
  image_capture_undo_redo_changes(records(), control.ui[0], true);
  EXPECT_EQ(cap().imageCaptureUndoRedoIndex, steps);

  // The closing dialog.
  const size_t imageSteps = t.listImageCompressedUndoRedo.size();
  show_message_box(control.ui, "done", messageBoxNonDmcColors);
  show_message_box_continue_okay(control);
  ASSERT_EQ(t.imageMainStitchWidth, C);
  ASSERT_EQ(t.imageMainStitchHeight, R);
  EXPECT_EQ(t.listImageCompressedUndoRedo.size(), imageSteps + 1);

  // Full stitches holding their true thread.
  const LayerBuffers layers = image_get_current_buffers(t);
  ASSERT_TRUE(rt::buffer_exists(layers[kLayerMain]));
  int right = 0;
  for (int i = 0; i < C * R; ++i)
    right += (word(layers[kLayerMain], i) | 0xFF000000u) == rgba(chart_.palette[size_t(chart_.cells[size_t(i)])]);
  const double cellShare = double(right) / (C * R);

  // Back stitches: the layer's segments as unit lattice edges.
  ASSERT_TRUE(rt::buffer_exists(layers[kLayerBack]));
  std::map<gc::LatticeEdge, uint32_t> truth, found;
  for (const gc::TrueStitch& s : stitches_)
    for (const gc::LatticeEdge& e : gc::unit_edges(s.x1, s.y1, s.x2, s.y2)) truth[e] = rgba(s.colour) & 0xFFFFFFu;
  std::vector<uint8_t> out(size_t(20) * 4096);
  int32_t n = 0;
  ext::extract_back_stitch_segments(8 * C, 8 * R, 4096, rt::buffer_get_address(layers[kLayerBack]), out.data(), n);
  for (int i = 0; i < n; ++i) {
    int32_t f[5];
    std::memcpy(f, out.data() + 20 * i, 20);
    for (const gc::LatticeEdge& e : gc::unit_edges(f[0], f[1], f[2], f[3])) found[e] = uint32_t(f[4]) & 0xFFFFFFu;
  }
  int hits = 0, sameColour = 0;
  for (const auto& [e, colour] : found)
    if (truth.count(e)) {
      ++hits;
      sameColour += truth[e] == colour;
    }
  const double recall = truth.empty() ? 1 : double(hits) / double(truth.size());
  const double precision = found.empty() ? 0 : double(hits) / double(found.size());
  const double agreement = hits == 0 ? 0 : double(sameColour) / hits;
  std::printf("cells %.3f, back stitches recall %.3f precision %.3f colour %.3f (%zu true edges, %zu found)\n",
              cellShare, recall, precision, agreement, truth.size(), found.size());
  EXPECT_GE(cellShare, kMinCellShare);
  EXPECT_GE(recall, kMinRecall);
  EXPECT_GE(precision, kMinPrecision);
  EXPECT_GE(agreement, kMinColourAgreement);

  // CTRL+Z: the picture again, in one step.
  image_undo_redo_changes(active_image_records(control), false);
  EXPECT_EQ(t.imageMainStitchWidth, chart_.image.width);
  EXPECT_EQ(t.imageMainStitchHeight, chart_.image.height);
}
