// The button frame the three command routers share, and the o_button object.
#include "shell/routes/button_frame.hpp"

#include "colorpicker/ui_router_pending.hpp"
#include "dialogs/actions.hpp"
#include "dialogs/message_box.hpp"
#include "lib/views.hpp"
#include "project/tab_kinds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "shell/controller.hpp"
#include "ui/button_ids.hpp"
#include "ui/cursor.hpp"
#include "ui/layout.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Runs one toolbar or dialog button for one frame. o_button::on_draw picks a router by the kind of
// the active tab, and the router hands run_button_frame its command table, placement and enable
// rule. The frame checks visibility, open pages and view, then hit-tests, runs a clicked command,
// recomputes the alpha and draws the label. State passes between frames in the button: last
// frame's imageAlpha gates this frame's click, and clicked holds the press until the release. A
// guard's answer, where there is one, outranks the rule in the command's row.
rt::Colour role_colour(const Controller& c, int role) {
  return rt::Colour(static_cast<uint32_t>(palette_colour(c.schemes, c.settings, role)));
}

void draw_frame(rt::Sprite s, int frame, double x, double y, rt::Colour fill) {
  rt::draw_sprite_ext(s, frame, x, y, 1, 1, 0, fill, 1);
}

}  // namespace

// Rounds before the cast, so an ID of 6.9999 gives 7 instead of being cut to 6.
ButtonId button_id(const o_button& b) { return static_cast<ButtonId>(static_cast<int>(rt::round(b.ID))); }

// Returns a pointer into the table, valid only while the table lives and is not resized. The first
// match wins when an id occurs twice.
const Command* find_command(const CommandTable& table, ButtonId id) {
  for (const Command& k : table)
    if (k.id == id) return &k;
  return nullptr;
}

bool has_command(const CommandTable& table, ButtonId id) { return find_command(table, id) != nullptr; }

// Appends to its own copy of the rows and returns that. As the dialog rows come last, a row the
// tab kind already has for the same id takes precedence in find_command.
CommandTable with_dialog_commands(CommandTable rows, bool (*confirm)(Controller&), bool (*stash)(Controller&)) {
  using B = o_button;
  auto okay = [](Controller& c, B&) { show_message_box_continue_okay(c); };
  // The dialogs label their own buttons.
  const Command dialog[] = {
      {ButtonId::Okay, kOffToolbar, "", confirm, okay},
      {ButtonId::Cancel, kOffToolbar, "", confirm, [](Controller& c, B&) { show_message_box_cancel(c); }},
      {ButtonId::Continue, kOffToolbar, "", confirm, okay},
      {ButtonId::RemoveAll, kOffToolbar, "", stash,
       [](Controller&, B&) { show_message_box_my_stash_remove_all(); }},
      {ButtonId::AddThread, kOffToolbar, "", stash, [](Controller& c, B&) { my_stash_add_thread(c.catalogue); }},
  };
  rows.insert(rows.end(), std::begin(dialog), std::end(dialog));
  return rows;
}

const char* grid_state_label(Controller& c) {
  return c.ui[c.projectState.tabIndex].toggleGrid ? "Grid On" : "Grid Off";
}

bool is_dialog_button(ButtonId id) {
  return id == ButtonId::Okay || id == ButtonId::Cancel || id == ButtonId::Continue;
}
bool is_my_stash_button(ButtonId id) { return id == ButtonId::RemoveAll || id == ButtonId::AddThread; }

bool pointer_in_top_strip() { return rt::window_mouse_get_y() < view_get(14, kViewTopPanel); }

// The return value says whether the button belongs to this view; in_band says separately whether
// the pointer is on that view's side of the strip's lower edge. Both are needed for a click, since
// the views are told apart by window position.
bool common_button_placement(const o_button& b, int view, bool& in_band) {
  const ButtonId id = button_id(b);
  if (is_dialog_button(id) || is_my_stash_button(id)) {
    if (is_my_stash_button(id)) {
      const o_messageBox* d = message_box_current();
      // Leaves in_band untouched, so the caller must initialise it.
      if (d == nullptr || !d->myStashDrawGrid) return false;
    }
    in_band = !pointer_in_top_strip();
    return view == kViewWorkArea;
  }
  in_band = pointer_in_top_strip();
  return view == kViewTopPanel;
}

// A working map that does not exist counts as an empty stash, which disables Remove All but still
// lets a first thread be added.
bool my_stash_button_enabled(const Controller& c, const o_messageBox& d, ButtonId id) {
  const bool stash_empty = !rt::ds_exists(d.mapMyStashWorking.get()) || rt::ds_map_empty(d.mapMyStashWorking);
  if (id == ButtonId::RemoveAll) return !stash_empty;
  if (id != ButtonId::AddThread) return true;
  const int col = static_cast<int>(d.myStashSelectedX), row = static_cast<int>(d.myStashSelectedY);
  // Rejects the -1 of no selection and anything outside the DMC grid before the two values index
  // the name table.
  if (rt::eq(d.myStashSelectedX, -1) || col < 0 || row < 0 || col >= kDmcColumns || row >= kDmcRows) return false;
  const std::string& name = c.catalogue.colorPickerDMCNames[static_cast<size_t>(col)][static_cast<size_t>(row)];
  // The order matters: with no map, stash_empty is true and the lookup is never reached.
  return stash_empty || !rt::ds_map_exists(d.mapMyStashWorking, name);
}

// Tested from strongest to weakest: a running job outranks an open prompt, and a prompt outranks a
// dialog, so a prompt opened over a dialog reports Prompt.
Blocking blocking_state(const Controller& c, bool job_running) {
  if (program().tavrin_updating || c.settings.settingsDisplayReleaseNotesOnLoad ||
      c.settings.settingsDisplayReleaseNotes || job_running)
    return Blocking::All;
  if (c.dialogs.toggleAsyncDialogue) return Blocking::Prompt;
  if (message_box_current() != nullptr) return Blocking::Dialog;
  return Blocking::None;
}

GuardResult dialog_buttons_guard(Controller& c, bool job_running, ButtonId id) {
  switch (blocking_state(c, job_running)) {
    case Blocking::All: return false;
    case Blocking::Prompt:
    case Blocking::Dialog: {
      if (is_dialog_button(id)) return true;
      const o_messageBox* d = message_box_current();
      // A prompt can be open without a message box, hence the null test before the stash rule
      // reads it.
      return is_my_stash_button(id) && d != nullptr && my_stash_button_enabled(c, *d, id);
    }
    case Blocking::None: break;
  }
  return std::nullopt;
}

double command_alpha(Controller& c, const CommandTable& table, const GuardResult& guard, ButtonId id,
                     bool (*other)(Controller&)) {
  // Tests whether the guard answered, not what it answered: a guard holding false ends here with
  // the disabled alpha, and only nullopt goes on to the row's rule.
  if (guard) return button_alpha(*guard);
  const Command* k = find_command(table, id);
  bool (*rule)(Controller&) = k != nullptr ? k->enabled : other;
  // A null rule means disabled, whether it comes from the row or from `other`.
  return button_alpha(rule != nullptr && rule(c));
}

// Needs draws, labels, placement and enable to be set, as they are called untested; commands and
// before_command may be empty.
void run_button_frame(Controller& c, o_button& b, const ButtonRouter& r) {
  const ButtonId id = button_id(b);
  // Visibility, the info and settings pages, placement.
  if (!r.draws(id)) return;
  if (rt::view_get_visible(kViewInfoPage) || rt::view_get_visible(kViewSettingsPage)) return;
  bool in_band = false;
  if (!r.placement(c, b, rt::view_current(), in_band)) return;
  // Input, geometry, colours. Labels are drawn and measured in the
  // command-button font.
  const bool pressed = rt::mouse_check_button_pressed(1), released = rt::mouse_check_button_released(1);
  // Kept so that each exit from here on can put the caller's font back.
  const rt::Font font_before = rt::draw_get_font();
  const rt::Font font = rt::font_find(kCommandButtonFont);
  if (rt::font_exists(font)) rt::draw_set_font(font);
  const double sw = rt::sprite_exists(b.sprite_index) ? rt::sprite_get_width(b.sprite_index) : 0;
  const double sh = rt::sprite_exists(b.sprite_index) ? rt::sprite_get_height(b.sprite_index) : 0;
  const double x1 = b.x, x2 = b.bbox_right(), y1 = b.y, y2 = b.y + sh - 2;
  // Measured before the state label is refreshed below, so the hit area and highlight fit the text
  // as the last frame left it.
  const double tw = rt::string_width(rt::string_hash_to_newline(b.text));
  const double cx = b.x + rt::floor((sw - 6) / 2), cy = b.y + rt::floor(sh / 2);
  // The symbols button has a two-line label, so its hit area and highlight reach 19 pixels lower.
  const double extra = id == ButtonId::DisplaySymbols ? 19 : 0;
  rt::Colour text = role_colour(c, 3);
  // Hover, highlight and click; the enable state is last frame's.
  const double mx = rt::mouse_x(), my = rt::mouse_y();
  const bool dialog = is_dialog_button(id);
  // A dialog button reacts over its whole sprite box, any other over its label: a text 60 wide
  // gives a hit area from x1 to x1 + 71.
  const bool hover = dialog ? rt::point_in_rectangle(mx, my, x1, y1, x2, y2)
                            : rt::point_in_rectangle(mx, my, x1, y1, x1 + tw + 11, y2 + extra);
  if (b.imageAlpha > 0.5 && hover && in_band) {
    change_cursor(kCursorHand);
    const rt::Colour fill = role_colour(c, 5);
    text = role_colour(c, 6);
    if (dialog) {
      draw_frame(b.sprite_index, 0, b.x, b.y, fill);
      draw_frame(b.sprite_index, 5, x1 - 6, y1, fill);
      draw_frame(b.sprite_index, 6, x2, y1, fill);
    } else {
      // The rectangle stretches with the label, and the end pieces sit just outside it, 6 pixels
      // to the left and from x1 + tw + 12 on the right. The taller symbols button takes four
      // pieces, the lower pair 19 pixels down.
      rt::draw_rectangle_colour(x1, y1, x1 + tw + 11, y2 + extra, fill, fill, fill, fill, false);
      if (id == ButtonId::DisplaySymbols) {
        draw_frame(b.sprite_index, 7, x1 - 6, y1, fill);
        draw_frame(b.sprite_index, 8, x1 + tw + 12, y1, fill);
        draw_frame(b.sprite_index, 9, x1 - 6, y1 + 19, fill);
        draw_frame(b.sprite_index, 10, x1 + tw + 12, y1 + 19, fill);
      } else {
        draw_frame(b.sprite_index, 5, x1 - 6, y1, fill);
        draw_frame(b.sprite_index, 6, x1 + tw + 12, y1, fill);
      }
    }
    if (pressed) {
      // A press only arms the button; the command runs on the release, and only if this button was
      // armed.
      b.clicked = true;
    } else if (released && b.clicked) {
      // Cleared before the command runs, because the action may destroy the button.
      b.clicked = false;
      if (r.before_command) r.before_command(c, id);
      if (r.commands != nullptr)
        if (const Command* k = find_command(*r.commands, id); k != nullptr && k->action != nullptr) k->action(c, b);
      // A command that replaced the toolbar or closed the dialog took this
      // button with it.
      if (!rt::instance_exists(b.id())) {
        // This exit skips the restore at the end, so it does its own, and it leaves before the
        // alpha and label are written.
        rt::draw_set_font(font_before);
        return;
      }
    }
  }
  // The enable state, read by the next frame's click.
  b.imageAlpha = r.enable(c, id);
  // The label: the state's, then drawn.
  if (r.commands != nullptr)
    if (const Command* k = find_command(*r.commands, id); k != nullptr && k->state_label != nullptr)
      if (const char* state = k->state_label(c)) b.text = state;
  // Drawn with the alpha just computed, so a command that disables its own button dims the label
  // in the same frame.
  if (r.labels(id)) {
    const std::string label = rt::string_hash_to_newline(b.text);
    if (dialog) {
      rt::draw_set_halign(rt::fa_center);
      rt::draw_set_valign(rt::fa_middle);
      rt::draw_text_colour(cx, cy, label, text, text, text, text, b.imageAlpha);
      // Back to left and top, which the plain labels in the other branch rely on.
      rt::draw_set_halign(rt::fa_left);
      rt::draw_set_valign(rt::fa_top);
    } else {
      rt::draw_text_colour(b.x + 6, b.y + 3, label, text, text, text, text, b.imageAlpha);
    }
  }
  rt::draw_set_font(font_before);
}

// The creator has to set the ID and text afterwards. Starting with the enabled alpha lets the
// button take a click in its first frame, before its enable rule has run.
void o_button::on_create() {
  sprite_index = rt::sprite_find(kButtonSprite);
  ID = id_value(ButtonId::Unset);
  text.clear();
  clicked = false;
  imageAlpha = kButtonEnabled;
  topPanelOpenX = x;
  topPanelCollapsed = false;
}

// Draws nothing without a controller or for a tab kind not listed here.
void o_button::on_draw() {
  Controller* c = program().control;
  if (c == nullptr) return;
  const double kind = c->projectState.targetFileTypeIndex;
  if (rt::eq(kind, kTabNone))
    main_button_none(*c, *this);
  else if (rt::eq(kind, kTabImage))
    main_button_image(*c, *this);
  else if (rt::eq(kind, kTabBuild))
    main_button_build(*c, *this);
}

}  // namespace tavrin
