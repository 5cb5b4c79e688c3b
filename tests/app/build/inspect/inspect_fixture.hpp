/*
 * Runs one view of the build tab at a time from scripted mouse and key state and lets tests
 * inspect what it drew. A pointer or button call only changes the scripted state; a frame then
 * latches it, empties the recorder, builds a BuildInput and passes that to the chosen view. Tests
 * read the draws back through the recorder helpers and the effects through the shared control
 * state. A chart has to be installed before the first frame, since the snapshot reads the current
 * tab.
 */
#pragma once
// A build tab installed through the project loader, the game data loaded and
// the draw recorder on, the work area at (0, 124), 1400 x 900 (the left pane
// and the information page over it, hidden), and frames that run one view's
// call with a scripted pointer.
#include <cmath>
#include <string>
#include <vector>

#include "app/build/build_fixture.hpp"
#include "build/tab/colour_list/colour_list.hpp"
#include "build/tab/help_page.hpp"
#include "build/tab/input.hpp"
#include "build/tab/inspect/inspect_window.hpp"
#include "build/view/view_state.hpp"
#include "dialogs/message_box.hpp"
#include "lib/program_state.hpp"
#include "project/tab_kinds.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/gfx_text.hpp"
#include "rt/headless.hpp"
#include "rt/input.hpp"
#include "rt/instance.hpp"
#include "ui/colour_schemes.hpp"
#include "ui/view_ids.hpp"

class InspectTest : public BuildModel {
 protected:
  void SetUp() override {
    window_width = 1400;
    window_height = 1024;
    BuildModel::SetUp();
    // A failed assertion returns from this function only and the test body is skipped, but a
    // derived SetUp still carries on and TearDown still runs.
    ASSERT_TRUE(rt::gfx::load_game_data(TAVRIN_BIN_DIR));
    tavrin::set_colour_palette(control.schemes);
    place_views({{0, 0, 1400, 124, true}, {0, 124, 1400, 900, true}, {0, 124, 300, 900, false},
                 {0, 124, 1400, 900, false}});
    // The cameras start at the same offset as their views, so tests can give pointer positions in
    // window coordinates, such as (1395, 129) for a point near the top right corner of the work
    // area.
    for (int v = 1; v <= 3; ++v) rt::camera_set_view_pos(rt::view_get_camera(v), 0, 124);
    control.projectState.targetFileTypeIndex = tavrin::kTabBuild;
    // Region 1 is the work area; tests of the left pane set 2 instead.
    tavrin::program().cursorInWindow = 1;
    rt::gfx::recorder_set_enabled(true);
  }
  void TearDown() override {
    // Lifts any button a test left down, for example after an early assertion, so that it does not
    // stay held in the scripted input.
    for (int b : {1, 2, 3})
      if (rt::mouse_check_button(b)) rt::headless::mouse_up(b);
    rt::with<tavrin::o_messageBox>([](tavrin::o_messageBox& m) { rt::instance_destroy(&m); });
    rt::gfx::recorder_set_enabled(false);
    BuildModel::TearDown();
  }

  // The snapshot the controller takes, from the scripted input.
  tavrin::BuildInput snapshot() {
    tavrin::BuildInput in;
    in.mouseLeftHeld = rt::mouse_check_button(1);
    in.mouseLeftPressed = rt::mouse_check_button_pressed(1);
    in.mouseLeftReleased = rt::mouse_check_button_released(1);
    in.mouseRightHeld = rt::mouse_check_button(2);
    in.mouseRightPressed = rt::mouse_check_button_pressed(2);
    in.mouseRightReleased = rt::mouse_check_button_released(2);
    in.mouseMiddleHeld = rt::mouse_check_button(3);
    in.keySpace = rt::keyboard_check(32);
    auto role = [&](int r) {
      return rt::Colour(static_cast<uint32_t>(tavrin::palette_colour(control.schemes, control.settings, r)));
    };
    in.paletteColor0 = role(0);
    in.paletteColor1 = role(1);
    in.paletteColor3 = role(3);
    // Half the size, rounded down to a multiple of ten, so the centre falls on a block edge: 47
    // columns give 23, then 20, and 30 rows give 15, then 10. A side under 20 gives 0.
    const double hw = std::floor(tab().buildMainStitchWidth * 0.5), hh = std::floor(tab().buildMainStitchHeight * 0.5);
    in.centreColumn = hw - std::fmod(hw, 10);
    in.centreRow = hh - std::fmod(hh, 10);
    in.searchedAlpha = searchedAlpha;
    return in;
  }
  // One frame: the input latched, then the call of one view.
  void frame(int view = tavrin::kViewWorkArea) {
    // Must come before the snapshot: the pressed and released flags belong to the step that
    // latches them, so a further frame without a new event sees a button as merely held.
    rt::game_step(1);
    // Only the newest frame's draws can be read back, so calls needed later have to be copied out
    // first.
    rt::gfx::recorder_clear();
    rt::gfx::begin_view_pass(view);
    tavrin::BuildInput in = snapshot();
    // The stitch view leaves the build tab's text font set.
    rt::draw_set_font(rt::font_find("fnt_ui"));
    if (view == tavrin::kViewWorkArea) tavrin::build_inspect_window({tavrin::build_tab_at(control.build, control.projectState.tabIndex), control.ui,
                                                                 control.schemes, control.settings, control.catalogue},
                                                                control.projectState.tabIndex, in);
    if (view == tavrin::kViewLeftPane) tavrin::build_colour_list(tavrin::build_tab_at(control.build, control.projectState.tabIndex), control.buildState,
                                                                 control.ui[control.projectState.tabIndex], control.schemes,
                                                                 control.settings, control.dialogs, in);
    if (view == tavrin::kViewInfoPage) tavrin::build_help_page(control.settings, control.schemes, control.ui, in);
    rt::gfx::end_pass();
    // Stored after the view has run, so a test can see changes the view made to its input, such as
    // mouse flags masked by an open dialog.
    last = in;
  }
  static void move(double x, double y) { rt::headless::mouse_move(x, y); }
  void press(int button = 1, int view = tavrin::kViewWorkArea) {
    rt::headless::mouse_down(button);
    frame(view);
  }
  void release(int button = 1, int view = tavrin::kViewWorkArea) {
    rt::headless::mouse_up(button);
    frame(view);
  }
  // Takes two frames, and the recorder afterwards holds the draws of the release frame only.
  void click(int button = 1, int view = tavrin::kViewWorkArea) {
    press(button, view);
    release(button, view);
  }

  // Opens the inspect window on the block at (x, y) of the installed chart.
  tavrin::BuildTab& open_at(int x, int y) {
    tavrin::BuildTab& t = tab();
    // Sets the shown origin and the last chosen block alike, using x and y as given without
    // rounding to tens; a block may start at (40, 25).
    t.buildRecTopLeftXArray = t.buildLastRecTopLeftXArray = x;
    t.buildRecTopLeftYArray = t.buildLastRecTopLeftYArray = y;
    // The call below toggles, so the flag is cleared first to make it open the window even when it
    // is already open.
    t.buildDisplayBlock = false;
    tavrin::build_toggle_display_block(control.build[control.projectState.tabIndex], control.ui, control.projectState.tabIndex);
    return t;
  }

  // Returns copies in draw order, which stay valid after the next frame clears the recorder.
  static std::vector<rt::gfx::DrawCall> drawn(const std::string& name) {
    std::vector<rt::gfx::DrawCall> out;
    for (const auto& d : rt::gfx::recorder_calls())
      if (d.name == name) out.push_back(d);
    return out;
  }
  // Sprite draws of one sprite (args: sprite, frame, x, y, xscale, ...).
  static std::vector<rt::gfx::DrawCall> sprites(const char* name) {
    // Matches both draw calls by sprite id, but scale, colour and alpha exist only in the extended
    // form, so check which one is expected before reading past the fourth argument.
    std::vector<rt::gfx::DrawCall> out;
    const double id = rt::sprite_find(name).id;
    for (const auto& d : rt::gfx::recorder_calls())
      if ((d.name == "draw_sprite_ext" || d.name == "draw_sprite") && !d.args.empty() && d.args[0] == id)
        out.push_back(d);
    return out;
  }
  static int dialogs() {
    int n = 0;
    rt::with<tavrin::o_messageBox>([&](tavrin::o_messageBox&) { ++n; });
    return n;
  }
  // Gives -1 when no dialog is open, and the last one visited when there are several.
  static int dialog_kind() {
    int k = -1;
    rt::with<tavrin::o_messageBox>([&](tavrin::o_messageBox& m) { k = m.messageBoxIndex; });
    return k;
  }

  // Fed into each snapshot; a test sets it before a frame to fix the opacity of the searched
  // marks.
  double searchedAlpha = 1;
  tavrin::BuildInput last;
};
