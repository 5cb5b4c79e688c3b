// The Resample panel and preview with the library's top-left resampling on
// its worker thread; a stand-in poll only to force a failed job.
#include <chrono>
#include <cstring>
#include <thread>

#include "api/resample.h"
#include "ext/resample.hpp"
#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "panels_fixture.hpp"

using namespace tavrin;

namespace {
// The knob is at (1118, 189) and Apply is clicked at (1146, 511). The knob's place holds for the
// cell size the panel opens with, so a drag from here has to be the first one after open().
constexpr double kKnobX = 1200 - 82, kKnobY = 124 + 65;
constexpr double kApplyX = 1200 - 59 + 5, kApplyY = 124 + 35 * 10 + 32 + 5;
// Stands in for the library's poll and reports -1, the value for a failed job.
double failing_poll() { return -1; }
}  // namespace

// Each test starts a real resampling job on the library's worker thread, then polls until the
// application takes in the result. Start and poll functions are bound in pairs, one pair per
// method, and must stay bound while a job can still be running.
class Resample : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    ext_resample_top_left_async.bind(&ResampleTopLeft);
    ext_resample_top_left_poll.bind(&ResampleTopLeftPoll);
    ext_resample_center_async.bind(&ResampleCenter);
    ext_resample_center_poll.bind(&ResampleCenterPoll);
  }
  void TearDown() override {
    // A job still running finishes before the binding goes.
    wait();
    ext_resample_top_left_async.bind(nullptr);
    ext_resample_top_left_poll.bind(nullptr);
    ext_resample_center_async.bind(nullptr);
    ext_resample_center_poll.bind(nullptr);
    PanelsTest::TearDown();
  }
  // Polls in place of the application's own loop until the processing flag drops. It polls before
  // it sleeps, so a finished job costs no delay, and with no job it returns at once. After 400
  // rounds of 5 ms, about two seconds, it gives up silently, and the caller's next check has to
  // show the failure.
  void wait() {
    for (int i = 0; i < 400 && control.imageState.toggleDLLProcessing; ++i) {
      image_poll_resample(control.imageState, control.projectState, control.image);
      if (control.imageState.toggleDLLProcessing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Makes the chart, opens the panel and finishes its first job, so the frame that follows has a
  // result to show. The call that opens the panel is a toggle, so a test that loops must have
  // closed it again, by Apply or by a second toggle.
  void open(int w, int h) {
    make_coloured(w, h, 7, 0.2);
    image_toggle_resample(active_image_records(control), control.projectState.tabIndex, control.lib, control.colourTable, control.catalogue);
    wait();
    frame();
  }
};

// The panel opens at cell 2, where 20 x 3 gives 10 x 1 by whole division. At cell 3 it is 20 / 3 =
// 6 by 3 / 3 = 1, so the width alone has to be enough to start a job. The job id shows whether one
// was started.
TEST_F(Resample, AJobStartsWhenEitherDimensionChangesOrAnotherMethodIsChosen) {
  open(20, 3);
  ASSERT_EQ(tab().imageResampledStitchWidth, 10);
  ASSERT_EQ(tab().imageResampledStitchHeight, 1);
  const uint64_t job = tab().imageResampleJobId;
  // Cell 3 leaves the height at 1 but makes the width 6.
  drag(kKnobX, kKnobY, {{kKnobX + 5, kKnobY}});
  EXPECT_EQ(tab().imageGridCellSize, 3);
  EXPECT_GT(tab().imageResampleJobId, job);
  wait();
  EXPECT_EQ(tab().imageResampledStitchWidth, 6);
  const uint64_t second = tab().imageResampleJobId;
  click_at(1200 - 19, 124 + 97);  // the chosen method again
  EXPECT_EQ(tab().imageResampleJobId, second);
  click_at(1200 - 19, 124 + 97 + 28);
  EXPECT_GT(tab().imageResampleJobId, second);
  EXPECT_TRUE(tab().imageResampleRadioButton[1]);
  wait();
}

// Cell 2 halves the chart. A width of 1000 becomes 500 and keeps a quarter layer of 2 x 500 =
// 1000, while 1200 becomes 600, past the limit, and its quarter width is -1.
TEST_F(Resample, ApplyKeepsSubLayersUpTo500AndTurnsTheGridOff) {
  struct Case {
    int w, h;
    int partW;
  };
  for (const Case k : {Case{1000, 800, 1000}, Case{1200, 800, -1}}) {
    SCOPED_TRACE(k.w);
    open(k.w, k.h);
    control.ui[0].toggleGrid = true;
    // Counted after open(), because making the chart clears the undo list.
    const size_t undo = tab().listImageCompressedUndoRedo.size();
    click_at(kApplyX, kApplyY);
    EXPECT_FALSE(tab().imageToggleResample);
    EXPECT_EQ(tab().imageMainStitchWidth, k.w / 2);
    EXPECT_EQ(tab().imagePartialStitchWidth, k.partW);
    EXPECT_FALSE(control.ui[0].toggleGrid);
    EXPECT_EQ(tab().listImageCompressedUndoRedo.size(), undo + 1);
  }
}

// Top-left and centre jobs get the whole layer at cells below 4 and only the
// rows they pick from 4 on: either way the result is each block's picked
// pixel, for cells that leave rows over.
TEST_F(Resample, PickingJobsGiveEachBlocksPixelOfTheLayer) {
  // Neither side divides evenly: at cell 3 there are 7 x 5 blocks with 2 columns and 2 rows left
  // over, at cell 4 there are 5 x 4 with 3 columns and 1 row.
  constexpr int W = 23, H = 17;
  struct Case {
    int method, cell, offset;  // the picked pixel's offset in its block, both ways
  };
  // Method 0 picks a block's first pixel. Method 1 picks cell / 2 rounded down, which is 1 for
  // cell 3 and 2 for cell 4.
  for (const Case k : {Case{0, 3, 0}, Case{0, 4, 0}, Case{1, 3, 1}, Case{1, 4, 2}}) {
    SCOPED_TRACE(std::to_string(k.method) + " at " + std::to_string(k.cell));
    // With as many colours as stitches, all 391 pixels differ, so a pick that is off by one cannot
    // match by chance.
    make_coloured(W, H, W * H);
    const rt::Buffer layer = image_get_current_buffers(tab())[kLayerMain];
    image_create_resampled(tab(), control.projectState.tabIndex, control.imageState, control.lib, control.colourTable,
                           control.catalogue, k.method, k.cell);
    wait();
    const int w = W / k.cell, h = H / k.cell;
    ASSERT_TRUE(rt::buffer_exists(tab().buffImageResampleStitch));
    ASSERT_EQ(rt::buffer_get_size(tab().buffImageResampleStitch), int64_t{w} * h * 4);
    const auto* got = static_cast<const uint8_t*>(rt::buffer_get_address(tab().buffImageResampleStitch));
    const auto* source = static_cast<const uint8_t*>(rt::buffer_get_address(layer));
    int wrong = 0;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        // For method 1 at cell 4, block c = 2, r = 1 picks x = 10, y = 6, which is source pixel 6
        // * 23 + 10 = 148 and result pixel 1 * 5 + 2 = 7.
        const int x = c * k.cell + k.offset, y = r * k.cell + k.offset;
        wrong += std::memcmp(got + (r * w + c) * 4, source + (y * W + x) * 4, 4) != 0;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(Resample, ALostBackgroundIsRebuiltOnlyForChartsUpTo250Stitches) {
  struct Case {
    int w, h;
    // The last two cases go one stitch over in one direction each, so both sides are shown to
    // count.
    bool rebuilt;
  } cases[] = {{250, 40, true}, {251, 40, false}, {40, 251, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.w) + " x " + std::to_string(k.h));
    open(k.w, k.h);
    tab().surfImageBackgroundStitch.reset();  // surfaces can be lost at any time
    frame();
    EXPECT_EQ(rt::surface_exists(tab().surfImageBackgroundStitch), k.rebuilt);
    // Toggles the panel off again so that open() in the next round turns it on.
    image_toggle_resample(active_image_records(control), control.projectState.tabIndex, control.lib, control.colourTable, control.catalogue);
    wait();
  }
}

TEST_F(Resample, AFailedJobLeavesNothingToApplyAndARunningJobAnEmptyPreview) {
  // Bound before the panel opens, so the first poll already reports failure. The real job still
  // runs on its worker thread, and the application no longer waits for it.
  ext_resample_top_left_poll.bind(&failing_poll);
  make_coloured(20, 10, 7, 1);
  image_toggle_resample(active_image_records(control), control.projectState.tabIndex, control.lib, control.colourTable, control.catalogue);
  image_poll_resample(control.imageState, control.projectState, control.image);
  EXPECT_FALSE(control.imageState.toggleDLLProcessing);
  frame();
  const size_t undo = tab().listImageCompressedUndoRedo.size();
  click_at(kApplyX, kApplyY);
  EXPECT_TRUE(tab().imageToggleResample) << "no result of a succeeded job";
  EXPECT_EQ(tab().listImageCompressedUndoRedo.size(), undo);
  // Let the job end before the next one.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ext_resample_top_left_poll.bind(&ResampleTopLeftPoll);
  // The application has given up on the job, so wait() would return at once. The library is asked
  // directly until it reports an end, 1 or -1.
  for (int i = 0; i < 400; ++i) {
    const double p = ResampleTopLeftPoll();
    if (p == 1 || p == -1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  control.imageState.toggleDLLProcessing = true;
  frame();
  EXPECT_EQ(drawn_text("10px"), 0u) << "no frame while a job runs";
  // Must be lowered before TearDown, whose wait() would otherwise keep polling for a job that was
  // never started.
  control.imageState.toggleDLLProcessing = false;
  frame();
  EXPECT_EQ(drawn_text("10px"), 1u);
}
