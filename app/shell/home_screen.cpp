// The home screen: one call per visible view, each drawing its own part.
#include "shell/home_screen.hpp"

#include "dialogs/actions.hpp"
#include "dialogs/catalogue.hpp"
#include "dialogs/message_box.hpp"
#include "lib/views.hpp"
#include "rt/files.hpp"
#include "rt/graphics.hpp"
#include "rt/input.hpp"
#include "rt/loop.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "shell/controller.hpp"
#include "shell/pdf_browser.hpp"
#include "shell/settings_page.hpp"
#include "ui/button.hpp"
#include "ui/cursor.hpp"
#include "ui/o_tab.hpp"
#include "ui/pills.hpp"
#include "ui/toast.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

constexpr double kDimStep = 0.046875, kDimMax = 0.75;
// The toolbar button the top panel's separator stands beside ("Reset View").
constexpr ButtonId kSeparatorButton = ButtonId::ResetView;
constexpr double kOrnamentInset = 15, kOrnamentScale = 0.25;
constexpr double kPillMargin = 10;
// Program-wide pill state the home screen's buttons show (none: one label).
constexpr double kHomePill = 0;

rt::Colour role(const Controller& c, int k) {
  return rt::Colour(static_cast<uint32_t>(palette_colour(c.schemes, c.settings, k)));
}

bool cursor_in_window() { return program().cursorInWindow > 0.5; }

// A countdown of the controller's frame-loop object; -1 without one.
double control_alarm(int index) {
  // A missing object or instance reads as -1, the value of a countdown that is not running, so
  // callers need no separate test.
  const rt::ObjectIndex control = object_find("o_control");
  if (control < 0) return -1;
  rt::Instance* i = rt::instance_get(rt::instance_find(control, 0));
  return i != nullptr ? i->alarm[static_cast<size_t>(index)] : -1;
}

struct ViewBox {
  double x, y, w, h;
  double r() const { return x + w; }
  double b() const { return y + h; }
};

ViewBox view_box(int view) { return {view_get(0, view), view_get(1, view), view_get(2, view), view_get(3, view)}; }

// Each # in the text becomes a line break. The ink and full alpha stay set afterwards, so later
// drawing must set its own.
void draw_text_in(rt::Colour ink, double x, double y, const std::string& text) {
  rt::draw_set_colour(ink);
  rt::draw_set_alpha(1);
  rt::draw_text(x, y, rt::string_hash_to_newline(text));
}

// The close box at the top-right corner of a view's box: frame 0, and frame 1
// over it while hovered. Returns whether the pointer is over it.
bool close_box(const ViewBox& v, bool may_hover, rt::Colour hover_tint, double alpha) {
  // Without the sprite both sizes fall to 0: nothing is drawn and the hover area shrinks to the
  // corner point. With a width of 24 and a right edge at 800, the box starts at 776.
  const rt::Sprite box = rt::sprite_find(kCloseButtonSprite);
  const double w = rt::sprite_exists(box) ? rt::sprite_get_width(box) : 0;
  const double h = rt::sprite_exists(box) ? rt::sprite_get_height(box) : 0;
  const double x = v.r() - w, y = v.y;
  if (rt::sprite_exists(box)) rt::draw_sprite_ext(box, 0, x, y, 1, 1, 0, rt::Colour(0xFFFFFF), alpha);
  const bool over = may_hover && rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), x, y, x + w, y + h);
  // The hover frame is drawn at full strength even where alpha dims the base frame.
  if (over && rt::sprite_exists(box)) rt::draw_sprite_ext(box, 1, x, y, 1, 1, 0, hover_tint, 1);
  return over;
}

void draw_top_panel(Controller& c) {
  const ViewBox v = view_box(kViewTopPanel);
  rt::draw_set_alpha(1);
  rt::draw_set_colour(role(c, 1));
  rt::draw_rectangle(v.x, v.y, v.r(), v.b(), false);
  draw_text_in(role(c, 3), 3, 32, "Size: N/A");
  draw_text_in(role(c, 3), 3, 56, "Colors detected: N/A");

  const rt::Sprite tab = rt::sprite_find(kTabSprite);
  // The strip behind the tab takes its height from the sprite, so without the sprite it collapses
  // to nothing.
  const double tabH = rt::sprite_exists(tab) ? rt::sprite_get_height(tab) : 0;
  rt::draw_set_colour(role(c, 7));
  rt::draw_rectangle(0, 0, v.w, tabH, false);
  if (rt::sprite_exists(tab)) rt::draw_sprite_ext(tab, kPlaceholderTabFrame, 0, 0, 1, 1, 0, role(c, 14), 1);
  rt::draw_set_font(rt::font_find(kTabNameFont));
  rt::draw_set_halign(rt::fa_center);
  rt::draw_set_valign(rt::fa_middle);
  rt::draw_set_colour(rt::Colour(0xFFFFFF));
  rt::draw_text(101, 13, c.home.toggleExtractPdfImages ? "Import PDF" : "N/A");
  rt::draw_set_font(rt::font_find(kTextFont));
  rt::draw_set_halign(rt::fa_left);
  rt::draw_set_valign(rt::fa_top);

  // 101 is the fallback when no such button exists. Otherwise the first match decides: a button at
  // x 600 gives s = 701, with the line at 702 and the circle centred on 701.
  double s = 101;
  bool found = false;
  rt::with<o_button>([&](o_button& b) {
    if (!found && rt::eq(b.ID, id_value(kSeparatorButton))) {
      s = b.x + 101;
      found = true;
    }
  });
  rt::draw_set_colour(role(c, 15));
  rt::draw_set_alpha(0.25);
  rt::draw_line(s + 1, 37, s + 1, 112);
  rt::draw_circle(s, 112, 7, false);
  rt::draw_set_alpha(1);
}

void draw_ornaments(Controller& c, const ViewBox& v) {
  const SettingsState& s = c.settings;
  const bool notes = s.settingsDisplayReleaseNotesOnLoad || s.settingsDisplayReleaseNotes;
  // The first ornament sits at the top left, but moves to the bottom left while release notes
  // show, leaving the top for their text. In a view 600 high that is an offset of 585.
  double a = notes ? v.h - kOrnamentInset : kOrnamentInset;
  if (program().tavrin_updating || message_box_current() != nullptr || c.ui.toastTimer > -1) a = kOrnamentInset;
  const double d = notes ? -1 : 1;
  const rt::Sprite ornament = rt::sprite_find(kCornerOrnamentSprite);
  if (!rt::sprite_exists(ornament)) return;
  const double frame = s.settingsToggleLightMode;
  const rt::Colour white(0xFFFFFF);
  // Filtering smooths the ornaments at quarter size. It is switched off again below so that
  // sprites drawn later are not blurred.
  rt::gpu_set_texfilter(true);
  rt::draw_sprite_ext(ornament, frame, v.x + kOrnamentInset, v.y + a, kOrnamentScale, kOrnamentScale * d, 0, white,
                      1);
  rt::draw_sprite_ext(ornament, frame, v.r() - kOrnamentInset, v.b() - kOrnamentInset, kOrnamentScale,
                      kOrnamentScale, 180, white, 1);
  rt::gpu_set_texfilter(false);
}

void draw_release_notes(Controller& c, const ViewBox& v, const HomeInput& in) {
  HomeState& h = c.home;
  if (h.releaseNotes.empty()) {
    // Loaded on the first call that shows the panel; a missing file is
    // tried again on the next one.
    rt::TextFile f = rt::file_text_open_read(release_notes_path());
    if (f.is_none()) return;
    // The text is drawn from the next call on. If the read gives an empty string, releaseNotes
    // stays empty and the file is read again next time.
    h.releaseNotes = rt::file_text_read_string(f);
    rt::file_text_close(f);
    return;
  }
  draw_text_in(role(c, 3), v.x + 5, v.y + 5, h.releaseNotes);
  const double alpha = 1 - 0.5 * (c.imageState.toggleDLLProcessing ? 1 : 0);
  if (!close_box(v, cursor_in_window(), rt::Colour(0xFFFFFF), alpha)) return;
  change_cursor(kCursorHand);
  if (!in.released) return;
  SettingsState& s = c.settings;
  // Two flags can keep the notes open, and a click clears one. With both set, the first click
  // clears and saves the on-load flag, and the notes stay until a second click clears the other.
  if (s.settingsDisplayReleaseNotesOnLoad) {
    s.settingsDisplayReleaseNotesOnLoad = false;
    c.save_settings(false);
  } else {
    s.settingsDisplayReleaseNotes = false;
    view_set(10, kViewInfoPage, 0);
  }
}

// Returns false when the page browser ended the call.
bool draw_work_area(Controller& c, HomeInput& in) {
  // The work area is left undrawn while countdown 1 runs or one of the two pages is visible. It
  // still returns true, so the caller goes on to the dim overlay and the toast.
  if (!rt::eq(control_alarm(1), -1) || rt::view_get_visible(kViewInfoPage) || rt::view_get_visible(kViewSettingsPage))
    return true;
  const ViewBox v = view_box(kViewWorkArea);
  rt::draw_set_alpha(1);
  rt::draw_set_colour(role(c, 0));
  rt::draw_rectangle(v.x, v.y, v.r(), v.b(), false);
  draw_ornaments(c, v);
  // The page browser takes precedence over the release notes, and those over the welcome line.
  if (c.home.toggleExtractPdfImages) {
    // A false return skips the two browser calls below and, in main_control_none, the dim overlay
    // and the toast for this call.
    if (!pdf_browser_draw(c, in)) return false;
  } else if (c.settings.settingsDisplayReleaseNotesOnLoad || c.settings.settingsDisplayReleaseNotes) {
    draw_release_notes(c, v, in);
  } else {
    rt::draw_set_halign(rt::fa_center);
    rt::draw_set_valign(rt::fa_middle);
    draw_text_in(role(c, 3), v.x + v.w * 0.5, v.y + v.h * 0.5, kWelcomeLine);
    rt::draw_set_halign(rt::fa_left);
    rt::draw_set_valign(rt::fa_top);
  }
  // The poll runs whichever of the three contents was drawn. The cursor step comes last because it
  // is handed the input record whose hover flags the browser sets while drawing.
  pdf_browser_poll(c);
  pdf_browser_cursor(c, in);
  return true;
}

void draw_information_page(Controller& c, const HomeInput& in) {
  const ViewBox v = view_box(kViewInfoPage);
  rt::draw_set_alpha(1);
  rt::draw_set_colour(role(c, 1));
  // The far corner lies well beyond any real view, so the background fills the page at every
  // window size; the view clips the rest.
  rt::draw_rectangle(v.x, v.y, v.x + 100000000, v.y + 100000000, false);
  if (close_box(v, true, rt::Colour(0x000000), 1)) {
    change_cursor(kCursorHand);
    if (in.released) view_set(10, kViewInfoPage, 0);
  }
  draw_text_in(role(c, 3), 10, 10, kInfoPageText);

  // Acceptance is read from the time stamp alone: any non-empty text counts as accepted.
  const bool termsAccepted = !c.settings.settingsTosCaptureSignedUtc.empty();
  // The draw call stands first in the condition, so the button is drawn even when the cursor is
  // outside the window. Only the hand cursor and the click depend on cursor_in_window.
  if (draw_gms2_toggle_global_button(c.schemes, c.settings, kHomePill, v.r() - 124, v.b() - 109, "ToS to Capture", "ToS to Capture",
                                     kPillMargin, !termsAccepted) &&
      cursor_in_window()) {
    change_cursor(kCursorHand);
    if (in.released) {
      show_message_box(c.ui, kCaptureTermsText, messageBoxCaptureTerms);
      view_set(10, kViewInfoPage, 0);
    }
  }
  if (draw_gms2_toggle_global_button(c.schemes, c.settings, kHomePill, v.r() - 119, v.b() - 64, "Release Notes", "Release Notes",
                                     kPillMargin, false) &&
      cursor_in_window()) {
    change_cursor(kCursorHand);
    if (in.released) {
      // Setting the flag is not enough: draw_work_area draws nothing while this page is visible,
      // so the page is hidden as well.
      c.settings.settingsDisplayReleaseNotes = true;
      view_set(10, kViewInfoPage, 0);
    }
  }
}

}  // namespace

std::string release_notes_path() { return updater_folder() + "Release Notes/release_notes.txt"; }

void draw_dim_overlay(Controller& c) {
  UiState& u = c.ui;
  // The step is taken on every call, before the view is tested, so calls for views that are not
  // covered also move the dim. From 0 to 0.75 takes 16 calls, and as the step is 3/64, an exact
  // binary fraction, both ends are hit without rounding.
  if (u.toggleFadeToBlack) {
    if (u.fadeToBlackAlpha < kDimMax) u.fadeToBlackAlpha += kDimStep;
  } else if (u.fadeToBlackAlpha > 0) {
    u.fadeToBlackAlpha -= kDimStep;
  }
  const int view = rt::view_current();
  if (view != kViewTopPanel && view != kViewWorkArea && view != kViewLeftPane) return;
  const ViewBox v = view_box(view);
  rt::draw_set_colour(rt::Colour(0x000000));
  rt::draw_set_alpha(u.fadeToBlackAlpha);
  rt::draw_rectangle(v.x, v.y, v.r(), v.b(), false);
  rt::draw_set_alpha(1);
}

void main_control_none(Controller& c) {
  if (program().tavrin_safe_mode) return;
  HomeInput in;
  // Input is read once per call, so every part drawn below judges the same button and wheel state.
  in.held = rt::mouse_check_button(rt::mb_left);
  in.pressed = rt::mouse_check_button_pressed(rt::mb_left);
  in.released = rt::mouse_check_button_released(rt::mb_left);
  in.wheelUp = rt::mouse_wheel_up();
  in.wheelDown = rt::mouse_wheel_down();
  in.middlePressed = rt::mouse_check_button_pressed(rt::mb_middle);
  in.middleHeld = rt::mouse_check_button(rt::mb_middle);

  switch (rt::view_current()) {
    case kViewTopPanel:
      draw_top_panel(c);
      break;
    case kViewWorkArea:
      if (!draw_work_area(c, in)) return;
      break;
    case kViewInfoPage:
      draw_information_page(c, in);
      break;
    case kViewSettingsPage:
      draw_settings(c);
      break;
    default:
      break;
  }
  // The dim is drawn over the finished view, and the toast after it, so the toast is not darkened.
  draw_dim_overlay(c);
  draw_toast_message(c.ui, c.schemes, c.settings);
}

}  // namespace tavrin
