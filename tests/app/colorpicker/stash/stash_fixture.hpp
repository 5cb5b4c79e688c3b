#pragma once
// My Stash over an image tab in slot 0, on the real thread catalogue: helpers
// to own threads, open the dialog and find the places of its controls.
#include <string>
#include <vector>

#include "app/colorpicker/picker_fixture.hpp"
#include "colorpicker/stash/stash_frame.hpp"
#include "colorpicker/stash_entry.hpp"
#include "rt/ds.hpp"
#include "rt/value.hpp"

namespace tavrin {

class StashTest : public PickerTest {
 protected:
  void SetUp() override {
    PickerTest::SetUp();
    if (!rt::ds_exists(c().colorPicker.mapMyStash.get())) c().colorPicker.mapMyStash = rt::ds_map_create();
    rt::headless::mouse_move(5, 5);
  }
  void TearDown() override {
    for (int k : {38, 40, 86}) rt::headless::key_up(k);
    PickerTest::TearDown();
  }
  rt::DsMap saved() { return c().colorPicker.mapMyStash; }
  void own(const std::vector<std::string>& threads, double skeins = 1) {
    for (const auto& t : threads) rt::ds_map_set(saved(), t, skeins);
  }
  // Opens My Stash and steps to the frame of its set-up: the body's first
  // frame is the next one.
  o_messageBox* open_setup(bool grid, bool fromPicker = false) {
    show_message_box_create_my_stash(c().ui, grid, fromPicker);
    o_messageBox* d = message_box_current();
    for (int i = 0; i < 40 && d != nullptr && !rt::ds_exists(d->mapMyStashWorking.get()); ++i) frames(1);
    return d;
  }
  // Opened and run for two body frames (the first-row selection and the
  // select-all done).
  o_messageBox* open_stash(bool grid, bool fromPicker = false) {
    o_messageBox* d = open_setup(grid, fromPicker);
    frames(2);
    return d;
  }
  static rt::DsMap working(const o_messageBox* d) { return d->mapMyStashWorking; }
  static double skeins_of(const o_messageBox* d, const std::string& t) {
    const rt::Value v = rt::ds_map_find_value(working(d), t);
    return rt::is_number(v) ? rt::as_number(v) : 0;
  }
  static double list_top(const o_messageBox* d) { return d->topLeftY + 70; }
  static double list_width(const o_messageBox* d) {
    return d->myStashDrawGrid ? d->myStashListWidth : d->myStashSlimListWidth;
  }
  // A point inside row i of the list (scrolled to 0), clear of its buttons.
  static std::pair<double, double> row_point(const o_messageBox* d, int i) {
    return {d->topLeftX + 60, list_top(d) + 1 + i * 60 + 30};
  }
  // The top-left corner on screen of a row button at list-surface x.
  static std::pair<double, double> row_button(const o_messageBox* d, int i, double localX, double localY = 10) {
    return {d->topLeftX + 1 + localX, list_top(d) + 1 + i * 60 + localY};
  }
  static double plus_x(const o_messageBox* d) { return list_width(d) - 1 - 113; }
  static double remove_x(const o_messageBox* d) { return list_width(d) - 1 - 66; }
  // The centre of grid cell (x, y).
  static std::pair<double, double> cell_point(const o_messageBox* d, int x, int y) {
    return {d->topLeftX + 430 + x * 21 + 10, list_top(d) + y * 14 + 7};
  }
  // The thread lines of the list rows drawn in the last frame, top to bottom.
  static std::vector<std::string> listed(const o_messageBox* d) {
    std::vector<std::string> out;
    for (const auto& call : rt::gfx::recorder_calls())
      if (call.target == d->surfMyStashList.get() && call.text.rfind("DMC ", 0) == 0) out.push_back(call.text.substr(4));
    return out;
  }
  // Calls of the last frame into the list surface with that name.
  static std::vector<rt::gfx::DrawCall> list_calls(const o_messageBox* d, const std::string& name) {
    std::vector<rt::gfx::DrawCall> out;
    for (const auto& call : rt::gfx::recorder_calls())
      if (call.target == d->surfMyStashList.get() && call.name == name) out.push_back(call);
    return out;
  }
  static void press() {
    rt::headless::mouse_down(1);
    frames(1);
  }
  static void click_at(std::pair<double, double> p) { click(p.first, p.second); }
  static void press_at(std::pair<double, double> p) { PickerTest::press_at(p.first, p.second); }
  static void move(std::pair<double, double> p) {
    rt::headless::mouse_move(p.first, p.second);
    frames(1);
  }
};

}  // namespace tavrin
