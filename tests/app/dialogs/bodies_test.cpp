// The bodies of the dialogs, the terms layers and the paged help, with the
// program's game data loaded.
#include "dialogs/catalogue.hpp"
#include "dialogs/dialog_parts.hpp"
#include "kind_text.hpp"
#include "project/tab_kinds.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "ui/button_ids.hpp"
#include "ui/o_tab.hpp"

namespace tavrin {
namespace {

// Loads the real game data on top of the headless dialog fixture, because these tests measure
// string widths and look up sprites. A failed load is a fatal assertion in set-up, so no test body
// runs without the data.
class BodiesTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_TRUE(rt::gfx::load_game_data(TAVRIN_BIN_DIR));
  }
  // Holds the button down for one whole frame and lets go in the next. On return the recorder
  // holds only the calls of the release frame, so a test can look at its drawing at once.
  static void release_at(double x, double y) {
    rt::headless::mouse_move(x, y);
    rt::headless::mouse_down(1);
    frames(1);
    rt::headless::mouse_up(1);
    frames(1);
  }
  // Finds the first work-area call of the last frame with exactly this text. The result is a copy
  // in one static slot: it outlives the next recorder_clear, but the next successful search
  // overwrites it, so don't hold two results at the same time.
  static const rt::gfx::DrawCall* text_call(const std::string& text) {
    static rt::gfx::DrawCall found;
    for (const auto& d : rt::gfx::recorder_calls())
      if (d.view == kViewWorkArea && d.text == text) {
        found = d;
        return &found;
      }
    return nullptr;
  }
};

TEST_F(BodiesTest, TabToDeleteNamesItsTabAndShortensALongName) {
  struct Case {
    const char* what;
    double type;
    std::string name;
    std::string tag;
  };
  const Case cases[] = {
      {"build tab", kTabBuild, "rose", "[Build]"},
      {"image tab, long name", kTabImage, std::string(80, 'm') + "Z", "[Edit]"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Removes the tab made for the previous case; both cases use index 4, and two tabs with the
    // same index would make the dialog's target ambiguous.
    rt::instance_destroy(rt::object_index<o_tab>());
    tab_create(218, 4, k.name, k.type);
    // Must match the 4 given to tab_create and be set before the dialog draws, since the body
    // takes the tab to name from here.
    c().dialogs.targetTabToDelete = 4;
    o_messageBox* d = open_live(kind_text(messageBoxDeleteTab), messageBoxDeleteTab);
    frames(1);
    ASSERT_NE(text_call(k.tag), nullptr);
    EXPECT_EQ(text_call(k.tag)->args[1], d->topLeftY + 70);
    const rt::gfx::DrawCall* shown = nullptr;
    for (const auto& r : rt::gfx::recorder_calls())
      if (r.view == kViewWorkArea && r.args.size() > 1 && r.args[1] == d->topLeftY + 70 && r.text != k.tag) shown = &r;
    ASSERT_NE(shown, nullptr);
    if (k.name.size() < 10) {
      EXPECT_EQ(shown->text, k.name);
    } else {
      // The long name is 80 m's and a final Z. Ending in "Z..." shows that characters are dropped
      // from the front and the dots are added after the kept tail.
      EXPECT_EQ(shown->text.substr(shown->text.size() - 4), "Z...");
      // string_width measures in the selected font, so the font of the tag row has to be selected
      // before the limits are worked out.
      select_font(kFontTabTag);
      const double w = rt::string_width(k.tag + "  ");
      // The two checks together pin the cut exactly: tag, two spaces and shortened name fit inside
      // the right edge, while one more m in front would cross it. Cutting too much fails the
      // second check, cutting too little the first.
      EXPECT_LE(d->topLeftX + w + rt::string_width(shown->text), d->bottomRightX);
      EXPECT_GT(d->topLeftX + w + rt::string_width("m" + shown->text), d->bottomRightX);
      select_font(kFontText);
    }
    message_box_destroy(c().ui);
  }
}

TEST_F(BodiesTest, RadioChoosesOnReleaseWithinNinePixels) {
  c().projectState.targetFileTypeIndex = kTabImage;
  c().dialogs.duplicateOrNewProjectRadioButton = {true, false, false};
  o_messageBox* d = open_live(kind_text(messageBoxNewProjectChooser), messageBoxNewProjectChooser);
  // The point of the first option; the other two lie 28 and 56 pixels below it.
  const double x = d->topLeftX + 74, y = d->topLeftY + 83;
  // Exactly 9 pixels to the side is already outside, so the first option stays chosen; 8.9 pixels,
  // tried next, is inside and selects the second.
  release_at(x + 9, y + 28);
  EXPECT_EQ(c().dialogs.duplicateOrNewProjectRadioButton, (std::vector<bool>{true, false, false}));
  release_at(x + 8.9, y + 28);
  EXPECT_EQ(c().dialogs.duplicateOrNewProjectRadioButton, (std::vector<bool>{false, true, false}));
  release_at(x, y + 56);
  EXPECT_EQ(c().dialogs.duplicateOrNewProjectRadioButton, (std::vector<bool>{false, false, true}));
  // Off an image tab "Duplicate Project" is dimmed and cannot be chosen.
  c().projectState.targetFileTypeIndex = kTabBuild;
  c().dialogs.duplicateOrNewProjectRadioButton = {true, false, false};
  release_at(x, y + 56);
  EXPECT_EQ(c().dialogs.duplicateOrNewProjectRadioButton, (std::vector<bool>{true, false, false}));
  ASSERT_NE(text_call("Duplicate Project"), nullptr);
  // The last argument of the text call is its alpha, so 0.5 is the dimmed state.
  EXPECT_EQ(text_call("Duplicate Project")->args.back(), 0.5);
}

TEST_F(BodiesTest, CaptureOptionsKeepColorAndGrid) {
  o_messageBox* d = open_live(kCaptureIntroText, messageBoxCaptureIntro);
  // Neither release, one in the left column and one in the right, moves a choice: both lists still
  // have their first option set afterwards.
  release_at(d->topLeftX + 24, d->topLeftY + 242 + 28);
  release_at(d->topLeftX + 320, d->topLeftY + 242 + 28);
  EXPECT_EQ(c().capture[0].imageCaptureChartColorRadioButton, (std::vector<bool>{true, false}));
  EXPECT_EQ(c().capture[0].imageCaptureChartGridRadioButton, (std::vector<bool>{true, false}));
}

TEST_F(BodiesTest, TermsCheckBoxAndLayers) {
  o_messageBox* d = open_live(kCaptureTermsText, messageBoxCaptureTerms);
  const double x = d->topLeftX + 5, y = d->topLeftY + 440;
  // With the pointer flagged as outside the window the same click must do nothing; the flag goes
  // back to 1 before the click that counts.
  program().cursorInWindow = 0;
  click(x, y);
  EXPECT_FALSE(c().settings.settingsTosCaptureSignedX);
  program().cursorInWindow = 1;
  click(x, y);
  EXPECT_TRUE(c().settings.settingsTosCaptureSignedX);
  frames(1);
  const rt::gfx::DrawCall* accept = text_call("I understand and agree to these terms.");
  ASSERT_NE(accept, nullptr);
  EXPECT_EQ(accept->args[0], d->topLeftX + 31);
  EXPECT_EQ(accept->args[1], d->topLeftY + 434);
  EXPECT_EQ(accept->args.back(), 1);
  // The heading layer's lines fall on the body's: both fonts keep 22 pixels.
  select_font(kFontTermsBody);
  // The height of two lines less the height of one is the line step, free of any extra height a
  // single line has.
  EXPECT_EQ(rt::string_height("a\nb") - rt::string_height("a"), 22);
  select_font(kFontTermsHeading);
  EXPECT_EQ(rt::string_height("a\nb") - rt::string_height("a"), 22);
  select_font(kFontTermsBody);
  EXPECT_LE(d->bottomRightX - d->topLeftX, 1200);  // the widest line fits a 1200-pixel work area
  select_font(kFontText);
  // Once accepted the box is inert and the line dimmed.
  message_box_destroy(c().ui);
  c().settings.settingsTosCaptureSignedUtc = "2026-01-01T00:00:00Z";
  // Cleared by hand, so that a box still reacting to the click would turn it true and be noticed.
  c().settings.settingsTosCaptureSignedX = false;
  d = open_live(kCaptureTermsText, messageBoxCaptureTerms);
  click(d->topLeftX + 5, d->topLeftY + 440);
  EXPECT_FALSE(c().settings.settingsTosCaptureSignedX);
  EXPECT_EQ(text_call("I understand and agree to these terms.")->args.back(), 0.5);
}

TEST_F(BodiesTest, HelpPagesTurnForwardAndWrap) {
  o_messageBox* d = show_message_box(c().ui, "Page one", messageBoxHelpInfo);
  // The pages are filled in after the dialog is made but before it first draws, so the first page
  // count already reads "1 / 3".
  d->subRoutineInfoPages = {"Page one", "Page two", "Page three"};
  frames(17);
  // Each round checks a page number and then turns the page; the fourth value, "1 / 3" again, is
  // the wrap from the last page to the first.
  for (const char* want : {"1 / 3", "2 / 3", "3 / 3", "1 / 3"}) {
    SCOPED_TRACE(want);
    // Asked for again in each round, as a page turn may leave a different dialog object from the
    // one held before.
    d = message_box_current();
    ASSERT_NE(d, nullptr);
    frames(1);
    ASSERT_NE(text_call(want), nullptr);
    release_at(d->bottomRightX - 5, d->bottomRightY - 5);
    // The new page waits out its start delay in the dimmed window.
    EXPECT_TRUE(c().ui.toggleFadeToBlack);
    ASSERT_EQ(rt::instance_number<o_messageBox>(), 1);
    // Counts the frames without the dialog's title. A first draw in frame 10 after opening gives
    // nine blank frames, in frame 11 ten, so 9 is the floor for both alarm behaviours. The limit
    // of 20 ends the loop if the title never comes back.
    int blank = 0;
    frames(1);
    while (!drew_text("Tavrin") && blank < 20) {
      ++blank;
      frames(1);
    }
    EXPECT_GE(blank, 9);
    frames(17);
  }
}

TEST_F(BodiesTest, CriteriaMarks) {
  c().image[0].imageBuildOrExportChartCriteria = {1, -1};
  o_messageBox* d = open_live(criteria_failed_text(true, "", "(1, 2)"), messageBoxCriteriaFailed);
  frames(1);
  std::vector<std::vector<double>> marks;
  for (const auto& r : calls("draw_sprite"))
    if (r.args[0] == rt::sprite_find(kSpriteCriterionMark).id) marks.push_back(r.args);
  // Two criteria entries, 1 and -1, give just one mark. In its arguments the sprite comes first,
  // then the sub-image, then x and y.
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0][1], 1);
  EXPECT_EQ(marks[0][2], d->topLeftX + 414);
  EXPECT_EQ(marks[0][3], d->topLeftY + 64);
}

}  // namespace
}  // namespace tavrin
