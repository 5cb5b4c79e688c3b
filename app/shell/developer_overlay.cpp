// The developer overlay's pass over the controller: the key actions, the
// screenshots and the read-outs of the active tab.
#include "lib/developer.hpp"

#if !TAVRIN_IS_PRODUCTION

#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/game.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/input.hpp"
#include "rt/strings.hpp"
#include "rt/window.hpp"
#include "shell/controller.hpp"

namespace tavrin {

namespace {

// One screenshot key's file name, appended directly to the save folder, and the message shown
// afterwards.
struct Screenshot {
  const char* file;
  const char* confirmation;
};
// The order is the key binding: key 1 takes the first entry, and save_screenshots treats key 4,
// the partially filled image, specially. Moving an entry means changing both.
constexpr Screenshot kScreenshots[] = {
    {"_thumbnail.png", "thumbnail saved"},
    {"_alternative_light_mode_image.png", "alternative light mode image saved"},
    {"_symbols_only_image.png", "symbols only image saved"},
    {"_partially_filled_image.png", "partially filled and small image saved"},
    {"_show_stitches_image.png", "show stitches image saved"},
};

double held(int key) { return rt::keyboard_check(key) ? 1 : 0; }

}  // namespace

// While startUpTimer runs, only the opening text is drawn and no key is read. After that the
// overlay stays idle until a controller exists and a project is open, which key_action and the
// readouts rely on when they use the controller unchecked.
void o_developer::on_draw() {
  // Its readouts and messages count and change by the frame.
  rt::frame_keep_drawing();
  if (startUpTimer > 0) {
    draw_centred(text);
    startUpTimer -= 1;
    return;
  }
  Controller* control = program().control;
  if (control == nullptr || control->projectState.targetFileName.empty()) return;
  // False means the overlay has just destroyed itself, so nothing more may be drawn from it.
  if (!key_action()) return;
  if (debugMouse) draw_readouts();
  if (rt::view_current() == 1) draw_centred_message();
}

// Handles at most one action a call, the first match in the chain winning, with the screenshot
// keys ahead of the rest. Returns false only for Backspace.
bool o_developer::key_action() {
  Controller& c = *program().control;
  ProgramState& p = program();
  for (int key = 1; key <= 5; ++key)
    if (rt::keyboard_check_pressed('0' + key)) {
      save_screenshots(key);
      text = kScreenshots[key - 1].confirmation;
      timer = 80;
      startTimer = 10;
      return true;
    }
  if (rt::keyboard_check_pressed('M')) {
    debugMouse = !debugMouse;
  } else if (rt::keyboard_check_pressed('0')) {
    // The first argument picks the property (0 for x, 1 for y, 2 for width, 3 for height) and the
    // second the view, so these two lines put view 1 at the origin.
    view_set(0, 1, 0);
    view_set(1, 1, 0);
    BuildTab& tab = c.build[c.projectState.tabIndex];
    tab.buildMainStitchTopLeftX = 0;
    tab.buildRecTopLeftXArray = 0;
    tab.buildRecTopLeftYArray = 0;
  } else if (rt::keyboard_check_pressed(rt::vk_backspace)) {
    rt::instance_destroy(this);
    return false;
  } else if (rt::keyboard_check(rt::vk_alt)) {
    // Moves view 1 by one unit for each key press; holding an arrow does not repeat.
    if (rt::keyboard_check_pressed(rt::vk_up))
      view_set(1, 1, view_get(1, 1) - 1);
    else if (rt::keyboard_check_pressed(rt::vk_right))
      view_set(0, 1, view_get(0, 1) + 1);
    else if (rt::keyboard_check_pressed(rt::vk_down))
      view_set(1, 1, view_get(1, 1) + 1);
    else if (rt::keyboard_check_pressed(rt::vk_left))
      view_set(0, 1, view_get(0, 1) - 1);
  } else if (rt::keyboard_check(rt::vk_tab)) {
    // Acts when the timer is 0, then waits ten calls while it counts down, so a held arrow steps
    // on calls 1, 12, 23 and so on. Holding Tab alone also starts the wait.
    if (debugTimer == 0) {
      double step = rt::keyboard_check(rt::vk_shift) ? 10 : 1;
      // Opposite arrows held together cancel out to 0.
      double across = held(rt::vk_right) - held(rt::vk_left);
      if (rt::keyboard_check(rt::vk_control)) {
        // With Control only left and right count: a step is 0.002, or 0.02 with Shift.
        p.debugZ += across * 0.002 * step;
      } else {
        p.debugX += across * step;
        p.debugY += (held(rt::vk_down) - held(rt::vk_up)) * step;
      }
      debugTimer = 10;
    } else {
      debugTimer -= 1;
    }
  } else {
    // Letting go of Tab clears the wait, so the next press acts at once.
    debugTimer = 0;
  }
  return true;
}

void o_developer::save_screenshots(int key) {
  const std::string folder = rt::game_save_id();
  // A file that cannot be written is skipped; the confirmation still shows.
  rt::surface_save(rt::application_surface, folder + kScreenshots[key - 1].file);
  // Key 4 also saves the build tab's completed-stitch surface by itself, provided that surface
  // exists at the time.
  if (key != 4) return;
  Controller& c = *program().control;
  if (rt::eq(c.projectState.targetFileTypeIndex, kTabBuild)) {
    rt::Surface layer = c.build[c.projectState.tabIndex].surfBuildCompletedStitch;
    if (rt::surface_exists(layer)) rt::surface_save(layer, folder + "_partially_filled_image_small.png");
  }
}

void o_developer::draw_readouts() {
  Controller& c = *program().control;
  ProgramState& p = program();
  const int slot = c.projectState.tabIndex;
  // A negative slot means no tab to index, so the readout shows zeros.
  const double infoX = slot >= 0 ? c.ui[slot].buildStitchInfoX : 0, infoY = slot >= 0 ? c.ui[slot].buildStitchInfoY : 0;
  // Each "#" becomes a line break when the text is drawn, so every entry starts its own line.
  std::string readout = "#debugX: " + rt::string(p.debugX) + "#debugY: " + rt::string(p.debugY) +
                        "#debugZ: " + rt::string_format(p.debugZ, 2, 3) + "#FPS real: " + rt::string(rt::fps_real()) +
                        "#mouse_x: " + rt::string(rt::mouse_x()) + "#mouse_y: " + rt::string(rt::mouse_y()) +
                        "#window_mouse_get_x(): " + rt::string(rt::window_mouse_get_x()) +
                        "#window_mouse_get_y(): " + rt::string(rt::window_mouse_get_y()) +
                        "#window_width: " + rt::string(rt::window_get_width()) +
                        "#window_height: " + rt::string(rt::window_get_height()) +
                        "#stitchInfoX: " + rt::string(infoX) + "#stitchInfoY: " + rt::string(infoY);
  for (int view = 0; view <= 2; ++view)
    readout += "#view_xview[" + std::to_string(view) + "]: " + rt::string(view_get(0, view)) + "#view_yview[" +
               std::to_string(view) + "]: " + rt::string(view_get(1, view));
  for (int view = 0; view <= 2; ++view)
    readout += "#view_wview[" + std::to_string(view) + "]: " + rt::string(view_get(2, view)) + "#view_hview[" +
               std::to_string(view) + "]: " + rt::string(view_get(3, view));
  rt::draw_text(rt::mouse_x() + 20, rt::mouse_y() + 20, rt::string_hash_to_newline(readout));

  if (!rt::eq(c.projectState.targetFileTypeIndex, kTabBuild)) return;
  BuildTab& tab = c.build[c.projectState.tabIndex];
  // The lookup can come back negative, so the index is tested before it is used; MISC then shows 1
  // if at least one such instance exists.
  rt::ObjectIndex button = object_find("o_button");
  bool any_button = button >= 0 && rt::instance_exists(button);
  std::string build = "#buildRecTopLeftXArray[tabIndex]: " + rt::string(tab.buildRecTopLeftXArray) +
                      "#buildRecTopLeftYArray[tabIndex]: " + rt::string(tab.buildRecTopLeftYArray) +
                      "#buildMainStitchTopLeftX[tabIndex]: " + rt::string(tab.buildMainStitchTopLeftX) +
                      "#MISC: " + (any_button ? "1" : "0");
  // Drawn 210 units right of the first readout, so that the two stand side by side.
  rt::draw_text(rt::mouse_x() + 230, rt::mouse_y() + 20, rt::string_hash_to_newline(build));
}

}  // namespace tavrin

#endif
