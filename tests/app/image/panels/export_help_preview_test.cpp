// Export Image, the help pane and the stitched-look preview.
#include <filesystem>

#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/edit/image_tools.hpp"
#include "lib/program_state.hpp"
#include "panels_fixture.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/instance.hpp"
#include "ui/view_ids.hpp"

using namespace tavrin;

namespace {
// The panel is anchored to the work area's top-right corner, R = 1200 and T = 124, so this is the
// point (1089, 279). The last + 5 on each axis moves the click off the button's corner and inside
// it.
constexpr double kExportX = 1200 - 116 + 5, kExportY = 124 + 150 + 5;
// The radio marks' centres: R - 19, T + 64 + 28 i.
constexpr double kRadioX = 1200 - 19;
double radio_y(int i) { return 124 + 64 + 28 * i; }

// Loads the PNG back as a sprite to measure it, so a file that is missing or cannot be decoded
// gives -1. In that case h is left as it was, which is why callers set it first.
int png_side(const std::string& path, int& h) {
  int w = 0;
  rt::Sprite s = rt::sprite_add(path, 1, false, false, 0, 0);
  if (!rt::sprite_exists(s)) return -1;
  w = rt::sprite_get_width(s);
  h = rt::sprite_get_height(s);
  rt::sprite_delete(s);
  return w;
}
}  // namespace

// The tests follow one path: make a chart, toggle the export mode, run a frame so the panel is up,
// queue the file chooser's answer, then click Export. Results are read from the written file, the
// toast and the headless message list.
class ExportImage : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    control.projectState.targetFileName = "chart";
  }
  void choose(int i) { click_at(kRadioX, radio_y(i)); }
};

// The chart has 100 stitches a side. Choice 0 draws 8 pixels per stitch and gives 800, while
// choices 1 and 2 give one pixel per stitch. The three exports run without toggling the mode
// again, so the closing check also covers the mode outliving each save.
TEST_F(ExportImage, EachRenderingWritesItsSize) {
  make_tab(100, 100, 1, rgba(10, 20, 30), rgba(0, 0, 0, 0), rgba(0, 0, 0, 0));
  image_toggle_export_png(active_image_records(control));
  frame();
  struct Case {
    int choice;
    int side;
  };
  for (const Case k : {Case{0, 800}, Case{1, 100}, Case{2, 100}}) {
    SCOPED_TRACE(k.choice);
    choose(k.choice);
    EXPECT_TRUE(tab().imageExportPNGRadioButton[static_cast<size_t>(k.choice)]);
    const std::string path = dir.file("out" + std::to_string(k.choice) + ".png");
    // The answer has to be queued before the click, because the click is what opens the chooser.
    // With no answer queued the chooser reports a cancel and nothing is written.
    rt::headless::answer_file(path);
    click_at(kExportX, kExportY);
    int h = 0;
    // This call fills h, so the height has to be checked in a later statement.
    EXPECT_EQ(png_side(path, h), k.side);
    EXPECT_EQ(h, k.side);
    EXPECT_EQ(control.ui.toastMessage, "Image saved as \"" + path + "\"");
  }
  EXPECT_TRUE(tab().imageToggleExportPng) << "the mode stays on";
}

// The quarter layer has two pixels per stitch each way, 8 x 8 for this 4 x 4 chart. Pixels 2 and 3
// on both axes are therefore the four quarters of stitch (1, 1), and the first one lies at index 2
// * 8 + 2 = 18. Painting all four lets the one exported pixel have a single expected colour.
TEST_F(ExportImage, ApproximateFoldsTheLayersIn) {
  make_tab(4, 4, 4, rgba(10, 20, 30), rgba(0, 0, 0, 0), rgba(0, 0, 0, 0));
  rt::SurfacePixels q = rt::surface_pixels(tab().surfImagePartialStitch);
  const uint32_t green = rgba(0, 250, 0);
  for (int y = 2; y < 4; ++y)
    for (int x = 2; x < 4; ++x) std::memcpy(q.data + (y * 8 + x) * 4, &green, 4);
  image_toggle_export_png(active_image_records(control));
  frame();
  choose(2);
  const std::string path = dir.file("approx.png");
  rt::headless::answer_file(path);
  click_at(kExportX, kExportY);
  rt::Sprite s = rt::sprite_add(path, 1, false, false, 0, 0);
  ASSERT_TRUE(rt::sprite_exists(s));
  // pixel() reads surfaces, so the loaded PNG is drawn onto one of the same size. The clear to
  // alpha 0 keeps earlier surface contents out of the comparison.
  rt::Surface back = rt::surface_create(4, 4);
  rt::surface_set_target(back);
  rt::draw_clear_alpha(rt::c_black, 0);
  rt::draw_sprite(s, 0, 0, 0);
  rt::surface_reset_target();
  EXPECT_EQ(pixel(back, 1, 1), green) << "the quarter stitches of stitch (1, 1)";
  EXPECT_EQ(pixel(back, 0, 0), rgba(10, 20, 30));
  rt::surface_free(back);
  rt::sprite_delete(s);
}

TEST_F(ExportImage, CancelFailureAndNames) {
  make_tab(6, 4, 4, rgba(10, 20, 30));
  image_toggle_export_png(active_image_records(control));
  frame();
  // A known value that any toast would overwrite, so finding -1 later proves that none was shown.
  control.ui.toastTimer = -1;
  click_at(kExportX, kExportY);  // the chooser answers cancelled
  EXPECT_EQ(control.ui.toastTimer, -1);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "") || !std::filesystem::exists(dir.file("chart.png")));
  ASSERT_FALSE(rt::headless::dialogs_asked().empty());

  // The folders gone/deeper do not exist, so the chooser succeeds but the write fails. That must
  // give one message and no toast.
  rt::headless::answer_file(dir.file("gone/deeper/picture.png"));
  const size_t messages = rt::headless::messages().size();
  click_at(kExportX, kExportY);
  EXPECT_EQ(control.ui.toastTimer, -1) << "no toast for a file not written";
  EXPECT_EQ(rt::headless::messages().size(), messages + 1);

  // The answer has no extension, and the export is expected to add .png itself.
  rt::headless::answer_file(dir.file("named"));
  click_at(kExportX, kExportY);
  EXPECT_TRUE(std::filesystem::exists(dir.file("named.png")));
}

// At 8 pixels per stitch, 2100 stitches need a surface 16800 pixels wide. The height is just 80,
// so the width alone causes the refusal.
TEST_F(ExportImage, LargeBeyondTheSurfaceLimitIsRefused) {
  make_tab(2100, 10, 0.05, rgba(10, 20, 30));
  image_toggle_export_png(active_image_records(control));
  frame();
  choose(0);
  // A valid answer is queued so that a missing file can be put down to the refusal and not to a
  // cancelled chooser.
  rt::headless::answer_file(dir.file("large.png"));
  const size_t messages = rt::headless::messages().size();
  click_at(kExportX, kExportY);
  ASSERT_EQ(rt::headless::messages().size(), messages + 1);
  EXPECT_NE(rt::headless::messages().back().find("Default or Approximate"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.file("large.png")));
}

// The help page (view 3) covers the same rectangle as the work area (view 1). Its camera sits at
// the port's own corner, (300, 124), so room and window coordinates agree and the tests can use
// one set of numbers for both.
class HelpPane : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    make_tab(6, 4, 4);
    place_views({{0, 0, 1200, 124, true},
                 {300, 124, 900, 516, true},
                 {0, 124, 300, 516, true},
                 {300, 124, 900, 516, true}});
    camera(3, 300, 124);
    rt::view_set_visible(kViewInfoPage, true);
  }
  // A click seen by the help page only (the work area is idle under it).
  void click_page(double x, double y) {
    // Press and release get a frame each so that the page sees both changes. Passing just view 3
    // to frame() keeps the work area below from reacting to the same click.
    move(x, y);
    rt::headless::mouse_down(1);
    frame({3});
    rt::headless::mouse_up(1);
    frame({3});
  }
};

TEST_F(HelpPane, ButtonsNeedThePointerInTheWorkAreaButCloseDoesNot) {
  // These buttons hang from the pane's bottom edge, 124 + 516 = 640, so a change of the pane's
  // height moves them, while the close button stays at the top right.
  const double tosX = 1200 - 124 + 5, tosY = 124 + 516 - 109 + 5;
  const double notesX = 1200 - 119 + 5, notesY = 124 + 516 - 64 + 5;
  control.settings.settingsTosCaptureSignedUtc = "2026-01-01";
  program().cursorInWindow = 0;
  click_page(notesX, notesY);
  EXPECT_FALSE(control.settings.settingsDisplayReleaseNotes);
  click_page(1200 - 13, 124 + 13);  // close
  EXPECT_FALSE(rt::view_get_visible(kViewInfoPage));

  // Closing hides the page, and so does each button that works, so it has to be shown again before
  // the next click.
  rt::view_set_visible(kViewInfoPage, true);
  program().cursorInWindow = 1;
  click_page(tosX, tosY);
  ASSERT_NE(message_box_current(), nullptr);
  EXPECT_EQ(message_box_current()->messageBoxIndex, messageBoxCaptureTerms);
  EXPECT_FALSE(rt::view_get_visible(kViewInfoPage));
  // Removes the dialog so that it is not still open when the notes button is clicked.
  rt::with<o_messageBox>([](o_messageBox& d) { rt::instance_destroy(&d); });

  rt::view_set_visible(kViewInfoPage, true);
  click_page(notesX, notesY);
  EXPECT_TRUE(control.settings.settingsDisplayReleaseNotes);
  EXPECT_FALSE(rt::view_get_visible(kViewInfoPage));
}

TEST_F(HelpPane, ExactTexts) {
  frame({3});
  EXPECT_EQ(drawn_text("Email any bugs, comments or questions to " + control.settings.settingsSupportAddress), 1u);
  bool help = false;
  // rfind with position 0 can match at the start of the text and nowhere else, which makes this a
  // prefix test. The rest of the long help text is left unchecked.
  for (const auto& d : rt::gfx::recorder_calls())
    if (d.text.rfind("The [Edit] tab is designed to help you IMPORT and EDIT your cross stitch pattern.\n\nIt works",
                     0) == 0)
      help = true;
  EXPECT_TRUE(help);
}

class StitchedLook : public PanelsTest {};

// The preview has 8 pixels per stitch, so 20 x 10 stitches become 160 x 80. The width limits the
// fit: 900 / 160 = 5.625 is below 516 / 80 = 6.45, and 0.85 of it is 4.78125. At that zoom the
// picture is 765 wide and starts at 300 + 135 / 2 = 367.5.
TEST_F(StitchedLook, ZoomClampsToTheFitAndAnyPressDrags) {
  make_tab(20, 10, 2, rgba(200, 10, 10));
  image_toggle_preview(active_image_records(control));
  tab().imageSetInitialPreviewXY = true;
  frame();  // renders
  ASSERT_TRUE(rt::surface_exists(tab().surfImagePreviewStitch));
  EXPECT_EQ(rt::surface_get_width(tab().surfImagePreviewStitch), 160);
  const double fit = tab().imageZoomableMinZoomVal;
  EXPECT_DOUBLE_EQ(fit, std::min(900.0 / 160, 516.0 / 80) * 0.85);
  move(700, 400);
  rt::headless::mouse_wheel(-1);
  frame();
  EXPECT_DOUBLE_EQ(tab().imageZoomableZoomVal, fit);
  EXPECT_DOUBLE_EQ(tab().imageZoomableStitchTopLeftX, 300 + (900 - fit * 160) * 0.5) << "centred at the fit";
  // Sixty notches are more than enough to reach the upper limit, so the check sees the clamp at
  // 100.
  for (int i = 0; i < 60; ++i) {
    rt::headless::mouse_wheel(1);
    frame();
  }
  EXPECT_DOUBLE_EQ(tab().imageZoomableZoomVal, 100);

  const double x = tab().imageZoomableStitchTopLeftX;
  drag(310, 130, {{330, 130}});  // anywhere, even off the picture
  // The pan is in window pixels: 20 pixels of drag move the picture by 20, even at zoom 100.
  EXPECT_DOUBLE_EQ(tab().imageZoomableStitchTopLeftX, x + 20);

  // Raised by hand, with no job behind it, to show that the drag handler obeys the flag.
  control.imageState.toggleDLLProcessing = true;
  drag(310, 130, {{350, 130}});
  EXPECT_DOUBLE_EQ(tab().imageZoomableStitchTopLeftX, x + 20) << "no pan while a job runs";
  control.imageState.toggleDLLProcessing = false;
}

TEST_F(StitchedLook, OneCellPerStitchAndNoLinesWithoutBackStitches) {
  make_tab(3, 2, 2, rgba(200, 10, 10));
  image_toggle_preview(active_image_records(control));
  frame();
  frame();
  size_t lines = 0;
  for (const auto& d : rt::gfx::recorder_calls())
    if (d.name == "draw_line_width_colour" && d.view == 1) ++lines;
  EXPECT_EQ(lines, 0u);
  EXPECT_LT(tab().imageCapturePreviewSegmentCount, 1);
  // Alpha is the top byte of the packed pixel, so the shift leaves just the opacity.
  EXPECT_EQ(pixel(tab().surfImagePreviewStitch, 0, 0) >> 24, 255u) << "white, opaque fabric";
}
