#pragma once
// The colour picker over an image tab in slot 0: the game data, the colour
// field, the thread catalogue and the CIE L*a*b* table loaded, the picker's
// body and actions registered, and helpers to open it and find its drawing.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/dialogs/dialog_fixture.hpp"
#include "colorpicker/open_picker.hpp"
#include "colorpicker/picker_body.hpp"
#include "shell/dialog_body.hpp"
#include "dialogs/dialog_parts.hpp"
#include "palette/catalogue.hpp"
#include "palette/lookup_tables.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "shell/picker_actions.hpp"
#include "ui/button_ids.hpp"

namespace tavrin {

// The Lab table file, built once and kept beside the test programs: CTest
// runs each test as its own process, and building the table costs more than
// the rest of a test. A copy is built privately and renamed into place, so
// that processes running at the same time never read half a file.
inline std::string lab_table_file() {
  const std::string cached = std::string(TAVRIN_BIN_DIR) + "/../tests/picker_" + kLabTableFile;
  std::error_code ec;
  if (std::filesystem::file_size(cached, ec) == static_cast<uintmax_t>(kLabTableSize)) return cached;
  const std::string own = cached + "." + std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(own, ec);
  create_lab_lookup_table(own);
  std::filesystem::rename(own + kLabTableFile, cached, ec);
  std::filesystem::remove_all(own, ec);
  return cached;
}

class PickerTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_TRUE(rt::gfx::load_game_data(TAVRIN_BIN_DIR));
    fill_colour_field(c().colorPicker);
    build_dmc_catalogue(c().catalogue, std::string(TAVRIN_BIN_DIR) + "/" + kSwatchSheetFile);
    c().colourTable.buffLABLookUpTable = rt::buffer_load(lab_table_file());
    register_colour_picker_dialogs();
    register_picker_actions();
    c().projectState.tabIndex = 0;
    c().projectState.targetFileTypeIndex = 1;
    tab().listDropperColors = rt::ds_list_create();
    tab().listCentroids = rt::ds_list_create();
  }
  void TearDown() override {
    for (int k : {8, 9, 13, 16, 17, 37, 39, 65, 66, 67, 76, 78}) rt::headless::key_up(k);
    rt::headless::mouse_up(1);
    DialogTest::TearDown();
  }
  ImageTab& tab() { return c().image[0]; }
  // Opens the picker for the source in the mode and steps to its first body
  // frame; the pointer waits outside the dialog.
  o_messageBox* open(int source, bool dmc, int index = 0) {
    rt::headless::mouse_move(5, 5);
    tab().imageToggleColorPickerDMC = dmc;
    open_colour_picker(c().colorPicker, c().ui, tab().imageToggleColorPickerDMC, index, source);
    frames(17);
    return message_box_current();
  }
  // The drawing colour the picker starts from.
  o_messageBox* open_with(double colour, bool dmc) {
    tab().imageColorRectangleLeft = colour;
    return open(kColourSourceDrawing, dmc);
  }
  static void key_frame(const std::vector<int>& keys) {
    for (int k : keys) rt::headless::key_down(k);
    frames(1);
    for (int k : keys) rt::headless::key_up(k);
    frames(1);
  }
  static void hold(int vk, int n) {
    rt::headless::key_down(vk);
    frames(n);
    rt::headless::key_up(vk);
  }
  static void press_at(double x, double y) {
    rt::headless::mouse_move(x, y);
    rt::headless::mouse_down(1);
    frames(1);
  }
  static void release() {
    rt::headless::mouse_up(1);
    frames(1);
  }
  // The cell of the thread number.
  std::pair<int, int> cell_of(const std::string& name) {
    for (int x = 0; x < kGridColumns; ++x)
      for (int y = 0; y < kGridRows; ++y)
        if (c().catalogue.colorPickerDMCNames[static_cast<size_t>(x)][static_cast<size_t>(y)] == name) return {x, y};
    return {-1, -1};
  }
  double colour_at(int x, int y) { return c().catalogue.colorPickerDMC[static_cast<size_t>(x)][static_cast<size_t>(y)]; }
  static const rt::gfx::DrawCall* last_call(const std::string& name) {
    static rt::gfx::DrawCall found;
    const rt::gfx::DrawCall* hit = nullptr;
    for (const auto& d : rt::gfx::recorder_calls())
      if (d.name == name && d.view == kViewWorkArea) {
        found = d;
        hit = &found;
      }
    return hit;
  }
  static const rt::gfx::DrawCall* text_call(const std::string& text) {
    static rt::gfx::DrawCall found;
    for (const auto& d : rt::gfx::recorder_calls())
      if (d.view == kViewWorkArea && d.text == text) {
        found = d;
        return &found;
      }
    return nullptr;
  }
  // The information box whose first line is the text.
  static const rt::gfx::DrawCall* info_call(const std::string& first) {
    static rt::gfx::DrawCall found;
    for (const auto& d : rt::gfx::recorder_calls())
      if (d.view == kViewWorkArea && d.text.rfind(first + "\n", 0) == 0) {
        found = d;
        return &found;
      }
    return nullptr;
  }
  const std::string& box(int i) { return message_box_current()->boxes.windowTextBox[static_cast<size_t>(i)]; }
};

}  // namespace tavrin
