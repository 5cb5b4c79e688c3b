/*
 * Drives the developer overlay in a headless game, frame by frame, and checks what its keys
 * change: shared debug values, view positions, build origins, saved images and its own timers. A
 * typical test opens the overlay, runs through its opening phase, presses keys for one frame and
 * then reads the state or the recorded draw calls. The last test converts a text file to base64
 * records, which also needs a live overlay. The whole suite is compiled only outside production
 * builds.
 */
#include <gtest/gtest.h>

#if !TAVRIN_IS_PRODUCTION

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game_fixture.hpp"
#include "lib/developer.hpp"
#include "lib/views.hpp"
#include "lib_test_support.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/gfx_surface.hpp"

using namespace tavrin;

namespace {

// The overlay in a small window with only the work area visible, so that
// each frame is one view pass.
class DeveloperOverlay : public HeadlessGame {
 protected:
  void SetUp() override {
    // The window size is set before the base SetUp so that it is in place when that runs; the
    // views are replaced afterwards.
    window_width = 320;
    window_height = 200;
    HeadlessGame::SetUp();
    // Only the middle entry, view 1, is visible. With more visible views the overlay's timers
    // could no longer be counted as one pass per step.
    place_views({{0, 0, 320, 20, false}, {80, 20, 240, 180, true}, {0, 20, 80, 180, false}});
    // These values live in the program state and not in the overlay, so they are put to known
    // values before each test.
    program().debugX = 0;
    program().debugY = 0;
    program().debugZ = 1;
    // A file name marks a tab as open; with an empty one the overlay draws nothing and takes no
    // keys.
    control.projectState.targetFileName = "Chart";
    control.projectState.targetFileTypeIndex = 1;
  }
  o_developer* open_overlay() {
    auto* dev = instance_create<o_developer>(0, 0);
    // startUpTimer begins at 90 and falls by one per step, so after 90 steps it is 0 and the next
    // frame is the first to accept keys.
    for (int i = 0; i < 90; ++i) step();  // the opening message
    return dev;
  }
  o_developer* overlay() {
    // Looks the overlay up afresh instead of keeping a pointer, so it can be called after the
    // overlay has ended and then gives null.
    rt::InstanceId id = rt::instance_find(rt::object_index<o_developer>(), 0);
    return rt::instance_get<o_developer>(id);
  }
  // One frame with the keys down, then one with them up again.
  void press(const std::vector<int>& keys) {
    for (int k : keys) rt::headless::key_down(k);
    step();
    // The keys go up without another step, so their release is first seen in the next frame that
    // the caller runs.
    for (int k : keys) rt::headless::key_up(k);
  }
  std::vector<std::string> texts_drawn() {
    std::vector<std::string> out;
    // Matches by prefix, so every call whose name begins with draw_text is included, in drawing
    // order.
    for (const rt::gfx::DrawCall& c : rt::gfx::recorder_calls())
      if (c.name.rfind("draw_text", 0) == 0) out.push_back(c.text);
    return out;
  }
  // Being a member, the folder exists before SetUp runs and is destroyed after TearDown, with a
  // fresh one for each test.
  TempSaveArea save;
};

}  // namespace

TEST_F(DeveloperOverlay, StartsAtTheTopDepthWithItsOpeningMessage) {
  rt::gfx::recorder_set_enabled(true);
  auto* dev = instance_create<o_developer>(0, 0);
  EXPECT_EQ(dev->depth, -500);
  EXPECT_EQ(dev->startUpTimer, 90);
  EXPECT_TRUE(dev->debugMouse);
  step();
  EXPECT_EQ(texts_drawn(), std::vector<std::string>{"Dev mode activated"});
  EXPECT_EQ(dev->startUpTimer, 89);
  rt::gfx::recorder_set_enabled(false);
  EXPECT_STREQ(developer_access_code(), "5291");
}

TEST_F(DeveloperOverlay, NoKeyActsDuringTheOpeningPhase) {
  auto* dev = instance_create<o_developer>(0, 0);
  rt::headless::key_down(rt::vk_tab);
  rt::headless::key_down(rt::vk_right);
  // After 89 steps the timer stands at 1, so the press below falls in the last pass of the
  // opening. Tab and right are held throughout and must not have moved debugX by then.
  for (int i = 0; i < 89; ++i) step();
  press({'M', '1'});
  EXPECT_EQ(program().debugX, 0);
  EXPECT_TRUE(dev->debugMouse);
  EXPECT_FALSE(std::filesystem::exists(save / "_thumbnail.png"));
  EXPECT_EQ(dev->startUpTimer, 0);
  step();  // the first pass after the opening applies a Tab step at once
  EXPECT_EQ(program().debugX, 1);
  rt::headless::key_up(rt::vk_tab);
  rt::headless::key_up(rt::vk_right);
}

TEST_F(DeveloperOverlay, WithoutAnOpenTabItDrawsNothingAndIgnoresKeys) {
  control.projectState.targetFileName.clear();
  auto* dev = open_overlay();
  // Recording starts only after the opening phase, so the empty list speaks for the frame with the
  // key press.
  rt::gfx::recorder_set_enabled(true);
  press({'M'});
  EXPECT_TRUE(dev->debugMouse);
  EXPECT_TRUE(texts_drawn().empty());
  rt::gfx::recorder_set_enabled(false);
}

TEST_F(DeveloperOverlay, ScreenshotWinsOverTheMouseToggle) {
  auto* dev = open_overlay();
  // Both keys are down in the same frame, and only the screenshot is taken: one pass carries out
  // one of these actions. The later press of M alone shows that the toggle itself works.
  press({'1', 'M'});
  EXPECT_TRUE(std::filesystem::exists(save / "_thumbnail.png"));
  EXPECT_TRUE(dev->debugMouse);
  EXPECT_EQ(dev->text, "thumbnail saved");
  EXPECT_EQ(dev->timer, 80);
  EXPECT_EQ(dev->startTimer, 9);  // set to 10, then counted down in the same view-1 pass
  press({'M'});
  EXPECT_FALSE(dev->debugMouse);
}

TEST_F(DeveloperOverlay, ScreenshotFiles) {
  struct Case {
    int key;
    double tab_kind;
    bool layer;
    std::vector<std::string> files;
    std::string confirmation;
  };
  // Key 4 writes the small image only for tab kind 2 with a completed-stitch layer. Its message is
  // the same in all three cases, so the file list is what tells them apart.
  const Case cases[] = {
      {'2', 1, false, {"_alternative_light_mode_image.png"}, "alternative light mode image saved"},
      {'3', 1, false, {"_symbols_only_image.png"}, "symbols only image saved"},
      {'5', 2, true, {"_show_stitches_image.png"}, "show stitches image saved"},
      {'4', 1, true, {"_partially_filled_image.png"}, "partially filled and small image saved"},
      {'4', 2, false, {"_partially_filled_image.png"}, "partially filled and small image saved"},
      {'4', 2, true, {"_partially_filled_image.png", "_partially_filled_image_small.png"}, "partially filled and small image saved"},
  };
  auto* dev = open_overlay();
  for (const Case& c : cases) {
    // Emptied before each case, because the listing below must hold only the files of this one key
    // press.
    for (const auto& e : std::filesystem::directory_iterator(save.path())) std::filesystem::remove_all(e.path());
    control.projectState.targetFileTypeIndex = c.tab_kind;
    // The layer is a real 4 x 4 surface created by the test, which frees it at the end of the
    // case.
    control.build[0].surfBuildCompletedStitch = c.layer ? rt::surface_create(4, 4) : rt::Surface::none();
    press({c.key});
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(save.path())) files.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before they are compared
    // with the table.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files) << char(c.key) << " kind " << c.tab_kind;
    EXPECT_EQ(dev->text, c.confirmation);
    if (c.layer) rt::surface_free(control.build[0].surfBuildCompletedStitch);
  }
}

TEST_F(DeveloperOverlay, AltNudgesTheWorkAreaOnePixel) {
  open_overlay();
  struct Case {
    std::vector<int> keys;
    double dx, dy;
  };
  // One direction is taken per press, never a diagonal: up goes before right, and right before
  // down. The last case shows that Alt alone moves nothing.
  const Case cases[] = {
      {{rt::vk_up, rt::vk_right}, 0, -1}, {{rt::vk_right, rt::vk_down}, 1, 0}, {{rt::vk_down}, 0, 1},
      {{rt::vk_left}, -1, 0},             {{}, 0, 0},
  };
  for (const Case& c : cases) {
    // The first argument picks the coordinate, 0 for x and 1 for y, and the second is the view,
    // here the work area. Only differences are compared, so the moves of earlier cases do not
    // matter.
    double x = view_get(0, 1), y = view_get(1, 1);
    std::vector<int> keys = c.keys;
    keys.push_back(rt::vk_alt);
    press(keys);
    EXPECT_EQ(view_get(0, 1) - x, c.dx);
    EXPECT_EQ(view_get(1, 1) - y, c.dy);
  }
}

TEST_F(DeveloperOverlay, TabAdjustsOneStepAtOnceThenEveryElevenPasses) {
  struct Case {
    std::vector<int> held;
    double dx, dy, dz;
  };
  // Unlike the Alt nudge, both axes move together here. Shift multiplies the step by 10, and
  // Control turns left and right into a change of debugZ: 0.002, or 0.02 with Shift, leaving
  // debugX alone.
  const Case cases[] = {
      {{rt::vk_right, rt::vk_down}, 1, 1, 0},
      {{rt::vk_left, rt::vk_up, rt::vk_shift}, -10, -10, 0},
      {{rt::vk_right, rt::vk_shift, rt::vk_control}, 0, 0, 0.02},
      {{rt::vk_right, rt::vk_control}, 0, 0, 0.002},
      {{rt::vk_right, rt::vk_alt}, 0, 0, 0},  // Alt is taken first
  };
  auto* dev = open_overlay();
  for (const Case& c : cases) {
    // A copy, not a reference: the values before the key press are needed for the differences
    // below.
    ProgramState before = program();
    for (int k : c.held) rt::headless::key_down(k);
    rt::headless::key_down(rt::vk_tab);
    step();
    EXPECT_EQ(program().debugX - before.debugX, c.dx);
    EXPECT_EQ(program().debugY - before.debugY, c.dy);
    EXPECT_NEAR(program().debugZ - before.debugZ, c.dz, 1e-12);
    // The first step came at once; these ten passes change nothing, and the one after them brings
    // the change to 2 * dx.
    for (int i = 0; i < 10; ++i) step();  // waiting
    EXPECT_EQ(program().debugX - before.debugX, c.dx);
    step();  // the eleventh pass: the next step
    EXPECT_EQ(program().debugX - before.debugX, 2 * c.dx);
    EXPECT_NEAR(program().debugZ - before.debugZ, 2 * c.dz, 1e-12);
    rt::headless::key_up(rt::vk_tab);
    for (int k : c.held) rt::headless::key_up(k);
    // The frame without Tab sets the wait back to 0. Otherwise the next case would start in the
    // middle of a wait and miss its immediate first step.
    step();  // Tab up: the wait is reset
    EXPECT_EQ(dev->debugTimer, 0);
  }
}

TEST_F(DeveloperOverlay, ZeroResetsTheWorkAreaAndTheBuildOrigins) {
  open_overlay();
  control.projectState.tabIndex = 1;
  auto origins = [&](int slot, double x, double rx, double ry) {
    control.build[slot].buildMainStitchTopLeftX = x;
    control.build[slot].buildRecTopLeftXArray = rx;
    control.build[slot].buildRecTopLeftYArray = ry;
  };
  origins(1, 5, 6, 7);
  // Slot 0 is not the active tab, so its origin of 8 must survive the reset, while the three
  // values of slot 1 go to 0.
  origins(0, 8, 8, 8);
  view_set(0, 1, 30);
  view_set(1, 1, 40);
  press({'0'});
  EXPECT_EQ(view_get(0, 1), 0);
  EXPECT_EQ(view_get(1, 1), 0);
  EXPECT_EQ(control.build[1].buildMainStitchTopLeftX, 0);
  EXPECT_EQ(control.build[1].buildRecTopLeftXArray, 0);
  EXPECT_EQ(control.build[1].buildRecTopLeftYArray, 0);
  EXPECT_EQ(control.build[0].buildMainStitchTopLeftX, 8);
}

TEST_F(DeveloperOverlay, BackspaceEndsIt) {
  open_overlay();
  press({rt::vk_backspace});
  // One more frame is run after the key press, and the overlay must then be gone both by type and
  // by lookup.
  step();
  EXPECT_FALSE(rt::instance_exists<o_developer>());
  EXPECT_EQ(overlay(), nullptr);
}

TEST_F(DeveloperOverlay, ReadoutsBesideThePointer) {
  open_overlay();
  program().debugX = 3;
  program().debugZ = 1.5;
  control.projectState.targetFileTypeIndex = 2;
  control.build[0].buildRecTopLeftXArray = 12;
  // Switched on just before a single step, so the list holds the texts of one frame.
  rt::gfx::recorder_set_enabled(true);
  step();
  std::vector<std::string> texts = texts_drawn();
  ASSERT_EQ(texts.size(), 3u);  // read-outs, build read-outs, centred message
  // Only the start is compared, because the frame rate that follows differs from run to run.
  // debugZ is shown with three decimals, so 1.5 reads 1.500.
  EXPECT_EQ(texts[0].rfind("\ndebugX: 3\ndebugY: 0\ndebugZ:  1.500\nFPS real: ", 0), 0u) << texts[0];
  EXPECT_NE(texts[0].find("\nview_wview[1]: 240\nview_hview[1]: 180\n"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[1], "\nbuildRecTopLeftXArray[tabIndex]: 12\nbuildRecTopLeftYArray[tabIndex]: 0\n"
                      "buildMainStitchTopLeftX[tabIndex]: 0\nMISC: 0");
  EXPECT_EQ(texts[2], "Dev mode activated");
  rt::gfx::recorder_set_enabled(false);
}

TEST_F(DeveloperOverlay, ConvertsATextFileToBase64Records) {
  // The output name is cut at the first dot, so rose.chart.txt becomes rose.bin. The three inputs
  // cover line breaks at the end, a last line without one, and no text at all.
  TempSaveArea::write(save / "in/rose.chart.txt", "ab\r\ncd\r\n");
  TempSaveArea::write(save / "in/last.txt", "one\ntwo");
  TempSaveArea::write(save / "in/empty.txt", "");
  std::filesystem::create_directories(save / "Files");

  // The answer stays queued through the refused call, since without an overlay no file is asked
  // for; the first call after opening uses it.
  rt::headless::answer_file(save / "in/rose.chart.txt");
  developer_convert_text_file();  // no overlay: nothing asked, nothing written
  EXPECT_TRUE(std::filesystem::is_empty(save / "Files"));

  open_overlay();
  developer_convert_text_file();  // answers the queued file
  // One record per line, the line break included, each closed by a zero byte: "ab\r\n" is 8 base64
  // characters, so two records take 2 * 9 = 18 bytes. The explicit length keeps the zeros in the
  // expected string.
  EXPECT_EQ(TempSaveArea::read(save / "Files/rose.bin"), std::string("YWINCg==\0Y2QNCg==\0", 18));
  rt::headless::answer_file(save / "in/last.txt");
  developer_convert_text_file();
  // The last line gets no line break added: "two" becomes dHdv, 4 characters and a zero. With the
  // 9 bytes for "one\n" that makes 14.
  EXPECT_EQ(TempSaveArea::read(save / "Files/last.bin"), std::string("b25lCg==\0dHdv\0", 14));
  rt::headless::answer_file(save / "in/empty.txt");
  developer_convert_text_file();
  EXPECT_TRUE(std::filesystem::exists(save / "Files/empty.bin"));
  // An empty input still produces a file, but not a single record, not even an empty one.
  EXPECT_EQ(std::filesystem::file_size(save / "Files/empty.bin"), 0u);

  // An empty answer stands for a cancelled dialog. Neither that nor a path to a file that does not
  // exist may fail, and the missing one must leave no output behind.
  rt::headless::answer_file("");  // cancelled
  developer_convert_text_file();
  rt::headless::answer_file(save / "in/missing.txt");
  developer_convert_text_file();
  EXPECT_FALSE(std::filesystem::exists(save / "Files/missing.bin"));
}

#endif
