// The home screen with the draw recorder: the top panel, the corner
// ornaments, the work area's content, the release notes, the information
// page and the dim overlay.
#include <filesystem>
#include <fstream>

#include "dialogs/actions.hpp"
#include "dialogs/catalogue.hpp"
#include "dialogs/message_box.hpp"
#include "home_fixture.hpp"
#include "rt/gfx_text.hpp"
#include "rt/strings.hpp"
#include "shell/settings.hpp"
#include "ui/button.hpp"
#include "ui/o_tab.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Puts the controller into a chosen state, draws one view through the fixture's pass and compares
// the recorded draw calls with exact positions, alphas and texts. The tests are mostly tables, and
// a row's settings stay in the controller until the next row overwrites them, which is why rows
// set or clear the flags they depend on. A click takes effect in the pass that follows it, so the
// order is point, click, pass, then settle, which ends the release before another pass could see
// it again.
class HomeScreen : public test::HomeFixture {
 protected:
  double role(int k) const { return palette_colour(c->schemes, c->settings, k); }
  static bool settings_written() { return fs::exists(rt::game_save_id() + kSettingsFile); }
  static void write_notes(const std::string& text) {
    // An output stream does not create missing folders, so the parent folder is made first.
    fs::create_directories(fs::path(release_notes_path()).parent_path());
    std::ofstream(release_notes_path(), std::ios::binary) << text;
  }
};

// The field s is the x of the separator. It is 101 without the Reset View button and 401 with that
// button at x 300; the line is drawn one pixel to the right of s and the dot is centred on s.
TEST_F(HomeScreen, TopPanelTabLabelAndSeparator) {
  struct Case {
    const char* what;
    bool resetViewButton, browserOpen;
    double s;
    const char* label;
  };
  // The button case comes last: its instance stays.
  const Case cases[] = {
      {"no Reset View button", false, false, 101, "N/A"},
      {"browser open", false, true, 101, "Import PDF"},
      {"Reset View at x 300", true, false, 401, "N/A"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (k.resetViewButton) rt::instance_create_depth<o_button>(300, 40, 0)->ID = id_value(ButtonId::ResetView);
    c->home.toggleExtractPdfImages = k.browserOpen;
    const auto calls = pass(kViewTopPanel);
    EXPECT_TRUE(has_text(calls, "Size: N/A"));
    EXPECT_TRUE(has_text(calls, "Colors detected: N/A"));
    EXPECT_TRUE(has_text(calls, k.label));
    const auto tab = sprites(calls, kTabSprite);
    ASSERT_EQ(tab.size(), 1u);
    EXPECT_EQ(tab[0].args[1], 5);
    EXPECT_EQ(tab[0].args[7], role(14));
    const auto lines = named(calls, "draw_line");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].args, (std::vector<double>{k.s + 1, 37, k.s + 1, 112}));
    EXPECT_EQ(lines[0].alpha, 0.25);
    const auto dots = named(calls, "draw_circle");
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].args, (std::vector<double>{k.s, 112, 7, 0}));
  }
  // The separator is drawn at alpha 0.25, so a value of 1 here shows that the pass put the alpha
  // back for whatever draws next.
  EXPECT_EQ(rt::draw_get_alpha(), 1);
  EXPECT_EQ(rt::draw_get_halign(), rt::fa_left);
}

// The field a is the upper ornament's distance from the top of the work area, and d is the sign of
// its vertical scale. With H1 = 700 - 124 = 576, the lowered position is 576 - 15 = 561.
TEST_F(HomeScreen, OrnamentOffsetAndMirroring) {
  struct Case {
    const char* what;
    bool notesOnLoad, notesShown, toast, updating, dialog;
    double a, d;
  };
  // The two values follow different rules. Either notes flag flips the ornament, but it moves down
  // only if there is also no toast, update or dialog; hence the rows with 15 and -1.
  const Case cases[] = {
      {"nothing", false, false, false, false, false, 15, 1},
      {"notes on load", true, false, false, false, false, H1 - 15, -1},
      {"notes shown", false, true, false, false, false, H1 - 15, -1},
      {"notes and a toast", true, false, true, false, false, 15, -1},
      {"notes while updating", false, true, false, true, false, 15, -1},
      {"notes under a dialog", true, false, false, false, true, 15, -1},
      {"toast alone", false, false, true, false, false, 15, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (double scheme : {0.0, 1.0}) {
      c->settings.settingsToggleLightMode = scheme;
      c->settings.settingsDisplayReleaseNotesOnLoad = k.notesOnLoad;
      c->settings.settingsDisplayReleaseNotes = k.notesShown;
      c->ui.toastTimer = k.toast ? 50 : -1;
      program().tavrin_updating = k.updating;
      if (k.dialog) show_message_box(c->ui, "x###", messageBoxInvalidEntry);
      const auto orn = sprites(pass(kViewWorkArea), kCornerOrnamentSprite);
      // The box is removed before the checks, so a failing assertion cannot leave it behind and
      // the next scheme starts without a dialog.
      message_box_destroy(c->ui);
      ASSERT_EQ(orn.size(), 2u);
      // The sprite id is copied from the recorded call because sprites() has already selected by
      // it. The scheme value doubles as the expected sprite frame, 0 or 1.
      EXPECT_EQ(orn[0].args, (std::vector<double>{orn[0].args[0], scheme, X1 + 15, Y1 + k.a, 0.25, 0.25 * k.d, 0,
                                                   0xFFFFFF, 1}));
      EXPECT_EQ(orn[1].args,
                (std::vector<double>{orn[1].args[0], scheme, R1 - 15, B1 - 15, 0.25, 0.25, 180, 0xFFFFFF, 1}));
    }
  }
  EXPECT_FALSE(rt::gpu_get_texfilter());
}

TEST_F(HomeScreen, WelcomeLineOnlyWhileNoPageCoversTheWorkArea) {
  const std::string welcome = rt::string_hash_to_newline(kWelcomeLine);
  auto calls = pass(kViewWorkArea);
  const auto texts = named(calls, "draw_text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, welcome);
  // The line is centred on the work area in room coordinates: x = 500 + 600 = 1100 and y = 300 +
  // 288 = 588.
  EXPECT_EQ(texts[0].args, (std::vector<double>{X1 + W1 * 0.5, Y1 + H1 * 0.5}));
  EXPECT_EQ(rt::draw_get_halign(), rt::fa_left);
  EXPECT_EQ(rt::draw_get_valign(), rt::fa_top);
  for (int page : {kViewInfoPage, kViewSettingsPage}) {
    rt::view_set_visible(page, true);
    EXPECT_TRUE(named(pass(kViewWorkArea), "draw_text").empty()) << page;
    rt::view_set_visible(page, false);
  }
}

// The two flags lead to the same notes but differ on closing: notes shown at start-up write the
// settings file, while notes opened by hand leave it unwritten.
TEST_F(HomeScreen, ReleaseNotesLoadOnceAndCloseByTheirFlag) {
  struct Case {
    const char* what;
    bool onLoad;
    bool saves;
  };
  const Case cases[] = {{"shown at start-up", true, true}, {"opened from the information page", false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The old settings file is deleted so that its presence after the click can be due to this row
    // alone.
    fs::remove(rt::game_save_id() + kSettingsFile);
    // The text kept from the previous row has to be emptied, since notes already in memory are not
    // read from the file again.
    c->home.releaseNotes.clear();
    c->settings.settingsDisplayReleaseNotesOnLoad = k.onLoad;
    c->settings.settingsDisplayReleaseNotes = !k.onLoad;
    fs::remove(release_notes_path());
    // A missing file: nothing drawn, tried again next time.
    EXPECT_TRUE(named(pass(kViewWorkArea), "draw_text").empty());
    write_notes("Notes for 2.3.0:##- Faster");
    EXPECT_TRUE(named(pass(kViewWorkArea), "draw_text").empty());  // the loading call
    EXPECT_EQ(c->home.releaseNotes, "Notes for 2.3.0:##- Faster");
    // The file changes after it was loaded, yet the next pass must still draw the first text. The
    // kept string holds the raw hash signs, which become line breaks only when drawn.
    write_notes("changed");
    auto texts = named(pass(kViewWorkArea), "draw_text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Notes for 2.3.0:\n\n- Faster");
    EXPECT_EQ(texts[0].args, (std::vector<double>{X1 + 5, Y1 + 5}));

    // The close box is hit 10 pixels in from the work area's upper right corner, at room point
    // (1690, 310).
    point_at(R1 - 10, Y1 + 10);
    click();
    pass(kViewWorkArea);
    settle();
    EXPECT_FALSE(c->settings.settingsDisplayReleaseNotesOnLoad);
    EXPECT_FALSE(c->settings.settingsDisplayReleaseNotes);
    EXPECT_EQ(settings_written(), k.saves);
    EXPECT_TRUE(has_text(pass(kViewWorkArea), rt::string_hash_to_newline(kWelcomeLine)));
  }
}

TEST_F(HomeScreen, InformationPageButtons) {
  // This view's camera sits at the room origin and covers the window, so room and window
  // coordinates agree and point_at is called with false.
  const double R3 = W, B3 = H;
  rt::view_set_visible(kViewInfoPage, true);
  auto calls = pass(kViewInfoPage);
  EXPECT_TRUE(has_text(calls, rt::string_hash_to_newline(kInfoPageText)));
  EXPECT_TRUE(has_text(calls, "ToS to Capture"));
  EXPECT_TRUE(has_text(calls, "Release Notes"));

  struct Case {
    const char* what;
    double x, y;
    bool termsAccepted;
    double pointerRegion;
    bool hides;
    int dialog;
    bool notes;
  };
  // The first two rows click the same spot and differ only in the stored acceptance time. While it
  // is empty the button does nothing: the page stays and no dialog opens.
  const Case cases[] = {
      {"ToS before the terms were accepted", R3 - 120, B3 - 105, false, kViewWorkArea, false, -1, false},
      {"ToS after acceptance", R3 - 120, B3 - 105, true, kViewWorkArea, true, messageBoxCaptureTerms, false},
      {"Release Notes", R3 - 115, B3 - 60, false, kViewWorkArea, true, -1, true},
      {"close box, pointer over the top panel", R3 - 10, 10, false, kViewTopPanel, true, -1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    rt::view_set_visible(kViewInfoPage, true);
    c->settings.settingsDisplayReleaseNotes = false;
    c->settings.settingsTosCaptureSignedUtc = k.termsAccepted ? "2026-01-01T00:00:00Z" : "";
    // The close box at y 10 lies in the strip of the window that the top panel occupies, so its
    // row reports the pointer as being over that panel and the click must still count.
    program().cursorInWindow = k.pointerRegion;
    point_at(k.x, k.y, false);
    click();
    pass(kViewInfoPage);
    settle();
    EXPECT_EQ(rt::view_get_visible(kViewInfoPage), !k.hides);
    const o_messageBox* d = message_box_current();
    EXPECT_EQ(d != nullptr ? d->messageBoxIndex : -1, k.dialog);
    if (d != nullptr) {
      EXPECT_EQ(d->displayedText, kCaptureTermsText);
    }
    EXPECT_EQ(c->settings.settingsDisplayReleaseNotes, k.notes);
    message_box_destroy(c->ui);
  }
}

// One alpha is shared by the three views and each of their passes moves it by 0.75 / 16 =
// 0.046875, so the ramp counts calls and not frames.
TEST_F(HomeScreen, DimRampsInSixteenCallsAndCoversOnlyTheFirstThreeViews) {
  rt::view_set_visible(kViewLeftPane, true);
  place(kViewLeftPane, 0, kTop, 200, H - kTop, 0, kTop);
  // Returns the alpha of the last translucent rectangle, or -1 if the pass drew none.
  auto dim_of = [](const std::vector<rt::gfx::DrawCall>& calls) {
    double a = -1;
    for (const auto& k : named(calls, "draw_rectangle"))
      if (k.alpha < 1) a = k.alpha;
    return a;
  };
  c->ui.toggleFadeToBlack = true;
  std::vector<double> seen;
  for (int frame = 0; frame < 7; ++frame)
    for (int v : {kViewTopPanel, kViewWorkArea, kViewLeftPane}) {
      pass(v);
      seen.push_back(c->ui.fadeToBlackAlpha);
    }
  // Index 14 is the fifteenth call: 15 * 0.046875 = 0.703125. The sixteenth reaches 0.75, and the
  // remaining five of the 21 calls must not go beyond it.
  EXPECT_DOUBLE_EQ(seen[14], 0.703125);
  EXPECT_DOUBLE_EQ(seen[15], 0.75);
  EXPECT_DOUBLE_EQ(seen.back(), 0.75);
  EXPECT_EQ(dim_of(pass(kViewWorkArea)), 0.75);
  EXPECT_EQ(dim_of(pass(kViewInfoPage)), -1);
  c->ui.toggleFadeToBlack = false;
  // Twenty passes of a single view are enough to fade out completely, and the alpha must stop at 0
  // without going negative.
  for (int i = 0; i < 20; ++i) pass(kViewTopPanel);
  EXPECT_EQ(c->ui.fadeToBlackAlpha, 0);
  EXPECT_EQ(rt::draw_get_alpha(), 1);
}

}  // namespace
}  // namespace tavrin
