#pragma once
// The Add Text dialog opened through its opener over an empty work area: the
// game data, the font catalogue with its test faces, and the real text mask
// render behind a counter.
#include "add_text_fixture.hpp"
#include "addtext/add_text_fonts.hpp"
#include "addtext/dialog.hpp"
#include "api/text.h"
#include "app/dialogs/dialog_fixture.hpp"
#include "colorpicker/open_picker.hpp"
#include "ext/text.hpp"
#include "rt/gfx_sprite.hpp"

namespace tavrin::test {

struct RenderCounter {
  int calls = 0;
  double answer = 0;  // 0: the real render's
  std::string text;
};
inline RenderCounter& renders() {
  static RenderCounter r;
  return r;
}
inline double counted_render(const char* path, const char* text, const void* settings, void* result) {
  ++renders().calls;
  renders().text = text;
  if (renders().answer != 0) return renders().answer;
  return RenderTextMask(path, text, settings, result);
}

class AddTextDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_TRUE(rt::gfx::load_game_data(TAVRIN_BIN_DIR));
    add_text_set_fonts(c().addText);
    for (const char* f : {"Silkscreen.ttf", "DejaVuSans.ttf", "PressStart2P.ttf"}) link_test_font(f);
    renders() = {};
    ext_render_text_mask.bind(&counted_render);
  }
  void TearDown() override {
    for (int k : {8, 13, 16, 17, 37, 39, 65, 86}) rt::headless::key_up(k);
    rt::headless::mouse_up(1);
    ext_render_text_mask.bind(nullptr);
    DialogTest::TearDown();
  }
  // Opens the dialog and steps to its first body frame, the pointer outside.
  o_messageBox* open() {
    rt::headless::mouse_move(2, 2);
    show_message_box_create_add_text(c().ui, c().addText);
    frames(17);
    return message_box_current();
  }
  // The frame's layout of the open dialog.
  AddTextFrame layout() {
    const o_messageBox* d = message_box_current();
    AddTextFrame f;
    f.contentX = d->topLeftX;
    f.contentY = d->topLeftY + 36;
    f.rightColumnX = f.contentX + 250;
    f.optionsColumn2X = f.rightColumnX + 185;
    f.optionsColumn3X = f.optionsColumn2X + 150;
    f.optionsColumn4X = f.optionsColumn3X + 95;
    f.optionsRow1Y = f.contentY + 328;
    f.optionsRow2Y = f.contentY + 384;
    f.bottomRightX = d->bottomRightX;
    f.bottomRightY = d->bottomRightY;
    return f;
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
  static const rt::gfx::DrawCall* text_at(const std::string& text) {
    static rt::gfx::DrawCall found;
    for (const auto& d : rt::gfx::recorder_calls())
      if (d.view == kViewWorkArea && d.name == "draw_text_colour" && d.text == text) {
        found = d;
        return &found;
      }
    return nullptr;
  }
  std::string status() {
    const AddTextFrame f = layout();
    for (const auto& d : calls("draw_text_colour"))
      if (d.args.size() >= 2 && d.args[0] == f.optionsColumn2X && d.args[1] == f.contentY + 290) return d.text;
    return "";
  }
  // The centre of check box art whose top-left is (x, y).
  static std::pair<double, double> box_centre(double x, double y) {
    const rt::Sprite box = rt::sprite_find("spr_check_box");
    return {x + rt::sprite_get_width(box) / 2, y + rt::sprite_get_height(box) / 2};
  }
  void click_box(double x, double y) {
    const auto [cx, cy] = box_centre(x, y);
    click(cx, cy);
  }
};

}  // namespace tavrin::test
