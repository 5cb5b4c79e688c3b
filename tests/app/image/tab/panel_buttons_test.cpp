// The panels' help and close buttons, Escape, and the release notes.
#include "dialogs/actions.hpp"
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/tab/blocks.hpp"
#include "rt/files.hpp"
#include "rt/instance.hpp"
#include "support/temp_dir.hpp"
#include "tab_fixture.hpp"

using namespace tavrin;

namespace {
// Drives the panels through the real controller: each test sets flags on the tab or the settings,
// scripts the pointer or a key, runs frames, and then reads the flags, the open message box or the
// recorded draw calls. The pointer stays where the last move() left it, so a later click() acts on
// the same spot. A click or a key tap takes two frames, one for the press and one for the release.
// Only the help page test calls its function directly, on local tabs without frames.
constexpr int kEscape = 27;
// The work area's top-right corner: R = 1200, T = 124; the close button is
// 26 wide, the help button's left is R - 99.
constexpr double kCloseX = 1200 - 13, kHelpX = 1200 - 99 + 13, kButtonY = 124 + 13;
}  // namespace

class PanelButtonsTest : public TabTest {
 protected:
  void SetUp() override {
    TabTest::SetUp();
    make_tab(12, 8, 2);
  }
  // Clears the boxes between two steps of one test, so that the next message_box_current() check
  // can't be met by a box left from the step before.
  void close_dialogs() { rt::with<o_messageBox>([](o_messageBox& d) { rt::instance_destroy(&d); }); }
};

TEST_F(PanelButtonsTest, HelpPagesByPanel) {
  ImageTab t;
  EXPECT_TRUE(image_panel_help_pages(t).empty());
  t.imageTogglePreview = true;
  EXPECT_TRUE(image_panel_help_pages(t).empty());
  // Preview stays on here, so the four pages also show that Preview, which has none of its own,
  // doesn't hide those of the panel open with it.
  t.imageToggleCapture = true;
  const auto capture = image_panel_help_pages(t);
  ASSERT_EQ(capture.size(), 4u);
  EXPECT_EQ(capture[1].substr(0, 8), "STEP 1:#");
  // The first open panel in the panels' order wins.
  t.imageToggleEditColors = true;
  EXPECT_EQ(image_panel_help_pages(t)[0].substr(0, 24), "The Edit Colors tool all");
  // A fresh tab is needed because t still has Capture and Edit Colors open, and an earlier panel
  // would supply the pages instead.
  ImageTab r;
  r.imageToggleResizeCanvas = true;
  EXPECT_NE(image_panel_help_pages(r)[0].find("500 x 500 px"), std::string::npos);
}

TEST_F(PanelButtonsTest, HelpButtonOpensAllPagesOfTheCapturePanel) {
  tab().imageToggleCapture = true;
  move(kHelpX, kButtonY);
  click();
  o_messageBox* box = message_box_current();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->subRoutineInfoPages.size(), 4u);
}

TEST_F(PanelButtonsTest, CloseOnReleaseOnlyAndEscapeChain) {
  tab().imageToggleCrop = true;
  // Pressed on the button, released off it: stays open.
  move(kCloseX, kButtonY);
  // Press and release are scripted apart, since click() does both at one place and couldn't move
  // the pointer off the button in between.
  rt::headless::mouse_down(1);
  frame();
  move(kCloseX - 60, kButtonY + 60);
  rt::headless::mouse_up(1);
  frame();
  EXPECT_TRUE(tab().imageToggleCrop);
  move(kCloseX, kButtonY);
  click();
  EXPECT_FALSE(tab().imageToggleCrop);

  // Escape leaves Preview and the panel under it.
  tab().imageToggleResizeImage = true;
  tab().imageTogglePreview = true;
  // One tap has to clear both flags; the panel isn't left for a second Escape.
  tap(kEscape);
  EXPECT_FALSE(tab().imageTogglePreview);
  EXPECT_FALSE(tab().imageToggleResizeImage);
}

TEST_F(PanelButtonsTest, LastCaptureStepAsksFromButtonAndEscapeAndAJobKeepsThePanel) {
  tab().imageToggleCapture = true;
  tab().imageCaptureState = CaptureStep::Grid;
  tap(kEscape);
  ASSERT_NE(message_box_current(), nullptr);
  EXPECT_EQ(message_box_current()->messageBoxIndex, messageBoxExitCapture);
  // The box only asks: the panel stays open behind it.
  EXPECT_TRUE(tab().imageToggleCapture);
  close_dialogs();
  move(kCloseX, kButtonY);
  click();
  ASSERT_NE(message_box_current(), nullptr);
  close_dialogs();

  tab().imageCaptureState = CaptureStep::Sizing;
  // With the processing flag set, neither Escape nor the close button shuts the panel. The click
  // needs no move, as the pointer still rests on the close button.
  control.imageState.toggleDLLProcessing = true;
  tap(kEscape);
  click();
  EXPECT_TRUE(tab().imageToggleCapture);
  control.imageState.toggleDLLProcessing = false;
}

class ReleaseNotesTest : public TabTest {
 protected:
  // The variable is set before the base setup and removed after the base teardown, so both run
  // with the user data folder inside the temporary directory.
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    TabTest::SetUp();
    make_tab(12, 8, 2);
  }
  void TearDown() override {
    TabTest::TearDown();
    ::unsetenv("XDG_DATA_HOME");
  }
  void write_notes(const std::string& text) {
    rt::directory_create(updater_folder() + "Release Notes");
    rt::TextFile f = rt::file_text_open_write(updater_folder() + "Release Notes/release_notes.txt");
    rt::file_text_write_string(f, text);
    rt::file_text_close(f);
  }
  // Searches the last frame only, because frame() clears the recorder before it draws. The whole
  // text must match, line breaks included.
  bool notes_drawn(const std::string& text) {
    for (const auto& d : drawn("draw_text_colour"))
      if (d.view == 1 && d.text == text) return true;
    return false;
  }
  // Arguments 2 and 3 are the sprite's x and y. The corner (1174, 124) belongs to the 26-pixel
  // button whose centre is (kCloseX, kButtonY).
  bool close_drawn() {
    for (const auto& d : drawn("draw_sprite_ext"))
      if (d.view == 1 && d.args[2] == 1200 - 26 && d.args[3] == 124) return true;
    return false;
  }
  // As a member it is created before SetUp and destroyed after TearDown, so the folder outlives
  // the variable that points to it.
  tavrin::test::TempDir home;
};

TEST_F(ReleaseNotesTest, BothFlagsTakeTwoClicksAndTheTextKeepsItsLines) {
  write_notes("Version 2.2.5#Faster undo");
  control.settings.settingsDisplayReleaseNotesOnLoad = true;
  control.settings.settingsDisplayReleaseNotes = true;
  frames(2);
  // The file's # comes out as a line break in the drawn text.
  EXPECT_TRUE(notes_drawn("Version 2.2.5\nFaster undo"));
  move(kCloseX, kButtonY);
  click();
  EXPECT_FALSE(control.settings.settingsDisplayReleaseNotesOnLoad);
  EXPECT_TRUE(control.settings.settingsDisplayReleaseNotes);
  // The second click lands on the same button and clears the flag that the first one left set.
  click();
  EXPECT_FALSE(control.settings.settingsDisplayReleaseNotes);
}

TEST_F(ReleaseNotesTest, MissingOrBinaryNotesStillShowTheCloseButton) {
  // The empty string stands for no file at all and has to come first, since the file written in
  // the second pass would otherwise be found. The explicit length 6 covers all the bytes of the
  // binary text.
  for (const std::string& content : {std::string(), std::string("\x01\x02zip\x7f", 6)}) {
    SCOPED_TRACE(content.size());
    if (!content.empty()) write_notes(content);
    // Controller state and loaded notes are reset so that the second pass can't reuse what the
    // first one left.
    image_tab_control() = {};
    control.home.releaseNotes.clear();
    control.settings.settingsDisplayReleaseNotes = true;
    frames(2);
    EXPECT_TRUE(control.home.releaseNotes.empty());
    EXPECT_TRUE(close_drawn());
    move(kCloseX, kButtonY);
    click();
    EXPECT_FALSE(control.settings.settingsDisplayReleaseNotes);
  }
}
