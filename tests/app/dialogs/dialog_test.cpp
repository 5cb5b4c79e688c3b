// The dialog object headless: its life counted in frames, its size and place
// by kind, its buttons, and the confirm and cancel dispatch.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "dialogs/catalogue.hpp"
#include "dialogs/dialog_parts.hpp"
#include "kind_text.hpp"
#include "lib/views.hpp"
#include "project/open_file.hpp"
#include "shell/project_files.hpp"
#include "project/tab_kinds.hpp"
#include "rt/ds.hpp"
#include "rt/files.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/http.hpp"
#include "shell/openers.hpp"
#include "ui/button_ids.hpp"
#include "ui/o_tab.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {
namespace {

// An object with an alarm event, to learn when the runtime's alarms read -1.
class Probe : public rt::Instance {
 public:
  static constexpr const char* object_name = "o_dialog_test_probe";
  void on_alarm(int) override {}
};

// The first frame in which a dialog is drawn: its alarm 0 of 10 reaches 0 in
// frame 10 and reads -1 from frame 11.
int first_drawn_frame() {
  // Measures the runtime instead of assuming it: an alarm of 1 is stepped once. If it then reads
  // 0, the value -1 comes a frame later and a dialog first draws in frame 11; if it already reads
  // -1, in frame 10.
  auto* p = rt::instance_create_depth<Probe>(0, 0, 0);
  p->alarm[0] = 1;
  rt::game_step(1);
  const bool rests_at_zero = p->alarm[0] == 0;
  rt::instance_destroy(p);
  return rests_at_zero ? 11 : 10;
}

TEST_F(DialogTest, FirstDrawnFrameIsTheEleventh) {
  // The exact frame is only meaningful where alarms rest at 0 for a frame; with the other
  // behaviour the test is skipped, and LifeInFrames covers both through its computed start.
  if (first_drawn_frame() != 11) GTEST_SKIP() << "the runtime's alarms still read -1 in their firing frame";
  show_message_box(c().ui, "", messageBoxFileSaved);
  frames(10);
  EXPECT_FALSE(drew_text("Tavrin"));
  frames(1);
  EXPECT_TRUE(drew_text("Tavrin"));
}

TEST_F(DialogTest, LifeInFrames) {
  const int first = first_drawn_frame();
  o_messageBox* d = show_message_box(c().ui, kind_text(messageBoxCropSize), messageBoxCropSize);
  EXPECT_TRUE(c().ui.toggleFadeToBlack);  // dimmed in the frame it opens
  EXPECT_EQ(d->messageBoxIndex, messageBoxCropSize);
  // With a first drawn frame of 11, the title shows from frame 11, the set-up runs and the two
  // buttons appear in frame 16, and the value boxes are drawn from frame 17. The loop goes on to
  // frame 19 to see that all of it stays. This is why open_live steps 17 frames.
  for (int f = 1; f <= first + 8; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    frames(1);
    EXPECT_EQ(drew_text("Tavrin"), f >= first);
    EXPECT_EQ(count_buttons(), f >= first + 5 ? 2 : 0);
    EXPECT_EQ(d->setupRan, f >= first + 5);
    EXPECT_EQ(!calls("draw_roundrect_colour_ext").empty(), f >= first + 6);  // the value boxes
  }
}

TEST_F(DialogTest, ReLayoutMakesButtonsAgainAndKeepsTheTypedText) {
  o_messageBox* d = open_live(kind_text(messageBoxCropSize), messageBoxCropSize);
  tap('7');
  ASSERT_EQ(d->boxes.windowTextBox[0], "7");
  // The layout pass: dialog buttons gone, the timer back to 1, a new camera.
  rt::with<o_button>([](o_button& b) { rt::instance_destroy(&b); });
  // A timer of 1 lets one frame pass without buttons; they are made in the second, as the two
  // counts below show.
  d->createChildButtonsTimer = 1;
  // Shifting the camera by (200, 100) moves the dialog's corners, so positions kept from the first
  // layout would no longer match the checks.
  move_camera(200, 100, 1280, 720);
  frames(1);
  EXPECT_EQ(count_buttons(), 0);
  frames(1);
  ASSERT_EQ(count_buttons(), 2);
  EXPECT_EQ(button(ButtonId::Cancel)->y, d->bottomRightY - 25);
  EXPECT_EQ(d->boxes.textBoxX[0], d->topLeftX + 74);
  EXPECT_EQ(d->boxes.windowTextBox[0], "7");
  // Caret index n goes with listX[n - 1]: after the single character "7" the index is 2 and the
  // caret's x is listX[1].
  EXPECT_EQ(d->boxes.carrotLocIndex[0], 2);
  EXPECT_EQ(d->boxes.carrotLocX, d->boxes.listX[1]);
}

TEST_F(DialogTest, OneDialogAtATimeAndClosingRemovesEveryDialogButton) {
  show_message_box(c().ui, "first###", messageBoxFileSaved);
  show_message_box(c().ui, "second###", messageBoxNoBorders);
  // Opening a second dialog replaces the first instead of stacking on it.
  EXPECT_EQ(rt::instance_number<o_messageBox>(), 1);
  EXPECT_TRUE(message_box_exists(messageBoxNoBorders));
  EXPECT_FALSE(message_box_exists(messageBoxFileSaved));
  // A stray My Stash button and a toolbar button.
  instance_create<o_button>(0, 0)->ID = id_value(ButtonId::AddThread);
  // No frame has been stepped, so the dialog has made no buttons of its own and the two created
  // here are the only ones.
  instance_create<o_button>(0, 0)->ID = id_value(ButtonId::ExportImage);
  message_box_destroy(c().ui);
  EXPECT_FALSE(c().ui.toggleFadeToBlack);
  EXPECT_EQ(rt::instance_number<o_messageBox>(), 0);
  // The My Stash button goes although no stash dialog was open, because removal goes by button id;
  // the toolbar button is the one left.
  EXPECT_EQ(count_buttons(), 1);
  message_box_destroy(c().ui);  // nothing open: still fine
}

TEST_F(DialogTest, SizeAndPlaceByKindFollowTheCamera) {
  struct Case {
    const char* what;
    int kind;
    bool grid;
    double cx, cy, cw, ch;
    double l, t, r, b;
  };
  // Horizontally the dialogs are centred on the camera. The picker's camera starts at 100 and is
  // 1280 wide, so its centre is 740; a width of 575 gives a left edge of floor(740 - 287.5) = 452.
  // Add text is 780 wide in a 1280 work area, but in one of 800 it shrinks to 740, which leaves 30
  // on each side. Empty text gives zero width, so left and right are both 200.
  const Case cases[] = {
      {"colour picker", messageBoxColorPicker, true, 100, 50, 1280, 720, 452, 174, 1027, 633},
      {"add text, wide work area", messageBoxAddText, true, 0, 0, 1280, 720, 250, 100, 1030, 607},
      {"add text, narrow work area", messageBoxAddText, true, 0, 0, 800, 720, 30, 100, 770, 607},
      {"my stash grid", messageBoxMyStash, true, 0, 0, 1280, 720, 139, 114, 1141, 593},
      {"my stash owned list", messageBoxMyStash, false, 0, 0, 1280, 720, 379, 114, 901, 593},
      {"empty text", messageBoxFileSaved, true, -300, 40, 1000, 600, 200, 315, 200, 352},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    move_camera(k.cx, k.cy, k.cw, k.ch);
    o_messageBox* d = show_message_box(c().ui, "", static_cast<DialogKind>(k.kind));
    // Set before the first step, as the stash's width depends on it: 1002 with the grid, 522 with
    // the owned list.
    d->myStashDrawGrid = k.grid;
    // Twelve frames reach past the first drawn frame under either alarm behaviour, so the corners
    // have been worked out. The dialog is left open, since the next case's opening replaces it.
    frames(12);
    EXPECT_EQ(d->topLeftX, k.l);
    EXPECT_EQ(d->topLeftY, k.t);
    EXPECT_EQ(d->bottomRightX, k.r);
    EXPECT_EQ(d->bottomRightY, k.b);
  }
}

TEST_F(DialogTest, ButtonsByKind) {
  struct Case {
    const char* what;
    int kind;
    bool termsSigned;
    std::vector<ButtonId> ids;  // in creation order
  };
  // Kind 26 has no row in the catalogue and so gets no buttons. The terms kind appears twice
  // because its buttons depend on whether a signing time is stored.
  const Case cases[] = {
      {"question", messageBoxDeleteTab, false, {ButtonId::Continue, ButtonId::Cancel}},
      {"size entry", messageBoxResizeCanvasSize, false, {ButtonId::Continue, ButtonId::Cancel}},
      {"notice", messageBoxPdfImportFailed, false, {ButtonId::Okay}},
      {"help", messageBoxHelpInfo, false, {ButtonId::Okay}},
      {"terms not accepted", messageBoxCaptureTerms, false, {ButtonId::Continue, ButtonId::Cancel}},
      {"terms accepted", messageBoxCaptureTerms, true, {ButtonId::Okay}},
      {"colour picker", messageBoxColorPicker, false, {ButtonId::Okay, ButtonId::Cancel}},
      {"my stash",
       messageBoxMyStash,
       false,
       {ButtonId::Okay, ButtonId::Cancel, ButtonId::RemoveAll, ButtonId::AddThread}},
      {"add text", messageBoxAddText, false, {ButtonId::Okay, ButtonId::Cancel}},
      {"no row", 26, false, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Has to be set before opening: a stored time means the terms are accepted, and the dialog
    // then offers only Okay.
    c().settings.settingsTosCaptureSignedUtc = k.termsSigned ? "2026-01-01T00:00:00Z" : "";
    o_messageBox* d = open_live("", k.kind);
    std::vector<ButtonId> ids;
    // The instances are visited in creation order, so comparing the whole list checks the order as
    // well as the set of buttons.
    rt::with<o_button>([&](o_button& b) { ids.push_back(static_cast<ButtonId>(static_cast<int>(b.ID))); });
    EXPECT_EQ(ids, k.ids);
    const double cx = (d->topLeftX + d->bottomRightX) / 2;
    for (ButtonId id : k.ids) {
      o_button* b = button(id);
      EXPECT_EQ(b->y, d->bottomRightY - 25);
      // With the centre at 640, a lone button sits at floor(640 - 42 + 4) = 602. In a pair,
      // Continue or Okay sits at 598 - 51 = 547 and Cancel at 598 + 59 = 657. Remove All and Add
      // Thread are compared with their own x here; the next test works theirs out.
      const double want = k.ids.size() == 1 ? std::floor(cx - 42 + 4)
                          : id == ButtonId::Cancel ? std::floor(cx - 42) + 59
                          : id == ButtonId::Continue || id == ButtonId::Okay ? std::floor(cx - 42) - 51
                                                                       : b->x;
      EXPECT_EQ(b->x, want) << id_value(id);
    }
    message_box_destroy(c().ui);
  }
}

TEST_F(DialogTest, MyStashAnchorsAndButtonsFollowTheGridSwitch) {
  o_messageBox* d = open_live("", messageBoxMyStash);
  // The expected positions below use string_width, which depends on the selected font.
  select_font(kFontText);
  // Goes back to the grid at the end, so that anything left over from the list layout would show.
  for (bool grid : {true, false, true}) {
    SCOPED_TRACE(grid);
    d->myStashDrawGrid = grid;
    // One frame is enough for an open dialog to take its new width and move its existing buttons.
    frames(1);
    const double L = grid ? 410 : 370;
    const double cx = (d->topLeftX + d->bottomRightX) / 2;
    EXPECT_EQ(d->bottomRightX - d->topLeftX, grid ? 1002 : 522);
    // Centres the label, with 12 pixels of padding, in the left part of width L. With the grid the
    // left edge is 139, so the middle is 139 + 205 = 344.
    EXPECT_EQ(d->myStashRemoveAllX, d->topLeftX + std::floor(L / 2) - std::floor((rt::string_width("Remove All") + 12) / 2));
    // A is Cancel's x plus 84 and B a point measured from the dialog's left edge; Add Thread is
    // centred between them. With the grid A is 598 + 59 + 84 = 741 and B is 139 + 410 + 20 + 420 =
    // 989, so the middle is 865.
    const double A = std::floor(cx - 42) + 59 + 84, B = d->topLeftX + L + 20 + 420;
    EXPECT_EQ(d->myStashAddThreadX, std::floor((A + B) / 2) - std::floor(rt::string_width("Add Thread") / 2) - 6);
    EXPECT_EQ(button(ButtonId::Okay)->x, std::floor(cx - 42) - 51);
    EXPECT_EQ(button(ButtonId::AddThread)->x, d->myStashAddThreadX);
    EXPECT_EQ(button(ButtonId::RemoveAll)->x, d->myStashRemoveAllX);
  }
}

TEST_F(DialogTest, CancelByKind) {
  int reopened = 0;
  // Stands in for the real opener and only counts. It refers to a local variable, so it has to be
  // unregistered before the test returns.
  register_add_text_opener([&](Controller&) { ++reopened; });
  struct Case {
    const char* what;
    int kind;  // -1 none open
    double source;
    bool fromPicker;
    bool wantReopen;
  };
  // The picker leads back to the add-text dialog for sources 5 and 6 but not for 1. The stash does
  // so only when it was opened from the picker; source 5 alone is not enough.
  const Case cases[] = {
      {"picker for the text colour", messageBoxColorPicker, 5, false, true},
      {"picker for the back-stitch colour", messageBoxColorPicker, 6, false, true},
      {"picker for a palette row", messageBoxColorPicker, 1, false, false},
      {"stash from the add-text picker", messageBoxMyStash, 5, true, true},
      {"stash from the settings page", messageBoxMyStash, 5, false, false},
      {"terms", messageBoxCaptureTerms, 5, false, false},
      {"no dialog", -1, 5, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    reopened = 0;
    c().colorPicker.imageColorPickerColorSource = k.source;
    // Starts ticked, so that the terms case can show that cancelling clears the tick while the
    // other kinds leave it alone.
    c().settings.settingsTosCaptureSignedX = true;
    c().dialogs.targetTabToDelete = 3;
    if (k.kind >= 0)
      show_message_box(c().ui, "", static_cast<DialogKind>(k.kind))->myStashFromColorPicker = k.fromPicker;
    // No frame is stepped here, so the dialog has no buttons yet. One is made by hand to check
    // that cancelling removes it, even when no dialog is open.
    instance_create<o_button>(0, 0)->ID = id_value(ButtonId::Cancel);
    show_message_box_cancel(c());
    EXPECT_EQ(reopened, k.wantReopen ? 1 : 0);
    EXPECT_EQ(c().settings.settingsTosCaptureSignedX, k.kind != messageBoxCaptureTerms);
    // Every cancel resets the target from 3 to -4, whatever the kind and with no dialog open too.
    EXPECT_EQ(c().dialogs.targetTabToDelete, -4);
    EXPECT_FALSE(c().ui.toggleFadeToBlack);
    EXPECT_EQ(count_buttons(), 0);
    EXPECT_EQ(rt::instance_number<o_messageBox>(), 0);
  }
  register_add_text_opener(nullptr);
}

TEST_F(DialogTest, ConfirmRunsTheRegisteredActionOfTheKind) {
  std::vector<std::string> seen;
  // A registered handler takes over the closing as well. It must read what it needs first, because
  // d is gone once the dialog is destroyed.
  register_confirm_handler(messageBoxCropSize, [&](Controller& ctl, o_messageBox& d) {
    seen.push_back(d.boxes.windowTextBox[0]);  // read before closing
    message_box_destroy(ctl.ui);
  });
  show_message_box_continue_okay(c());  // no dialog: nothing
  EXPECT_TRUE(seen.empty());
  show_message_box(c().ui, "", messageBoxCropSize)->boxes.windowTextBox[0] = "12";
  show_message_box_continue_okay(c());
  EXPECT_EQ(seen, std::vector<std::string>{"12"});
  EXPECT_EQ(rt::instance_number<o_messageBox>(), 0);
  // Registering nullptr removes the handler, which also drops its reference to the local list.
  register_confirm_handler(messageBoxCropSize, nullptr);
  show_message_box(c().ui, "", messageBoxCropSize);
  show_message_box_continue_okay(c());  // no handler: closes only
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(rt::instance_number<o_messageBox>(), 0);
  // A notice.
  show_message_box(c().ui, "    File saved    ###", messageBoxFileSaved);
  // A plain notice shares the confirm path with the terms dialog, so the signing time is compared
  // to show that confirming a notice does not sign anything.
  const std::string before = c().settings.settingsTosCaptureSignedUtc;
  show_message_box_continue_okay(c());
  EXPECT_EQ(rt::instance_number<o_messageBox>(), 0);
  EXPECT_EQ(c().settings.settingsTosCaptureSignedUtc, before);
  EXPECT_FALSE(c().ui.toggleFadeToBlack);
}

TEST_F(DialogTest, AcceptingTheTermsTwiceKeepsTheFirstTime) {
  // The second round confirms terms that are already signed. Both rounds still go on to the target
  // tab's layout, which the left pane's visibility shows.
  for (double type : {kTabImage, kTabBuild}) {
    c().projectState.targetFileTypeIndex = type;
    show_message_box(c().ui, kCaptureTermsText, messageBoxCaptureTerms);
    show_message_box_continue_okay(c());
    // The image tab hides the left pane, the build tab shows it.
    EXPECT_EQ(rt::view_get_visible(kViewLeftPane), type == kTabBuild);
  }
  const std::string signedAt = c().settings.settingsTosCaptureSignedUtc;
  // Twenty characters is the length of a UTC time in the form 2026-01-01T00:00:00Z.
  EXPECT_EQ(signedAt.size(), 20u);
  EXPECT_EQ(signedAt.back(), 'Z');
  EXPECT_EQ(c().ui.toastMessage, "Terms of Service to capture signed");
  // Accepting also writes the settings to disk, not only to memory.
  EXPECT_TRUE(rt::file_exists(rt::game_save_id() + "Settings/settings.bin"));
}

TEST_F(DialogTest, UpdateOfferSavesTabsThenDownloads) {
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  // One open tab: a blank canvas, opened as New Project opens one.
  ProjectState& p = c().projectState;
  // Gives the project state fresh lists and no current tab, which register_new_tab then fills in.
  // The lambda reads p.tabIndex when it is called, so it sees the index at that moment and not the
  // -1 set here.
  p.listTabs = rt::ds_list_create();
  p.listTabIndicesFree = rt::ds_list_create();
  p.tabIndex = -1;
  ASSERT_TRUE(register_new_tab(c(), kTabImage, "chart",
                               [&] { return image_import_blank_canvas(c(), p.tabIndex, 20, 20); }));
  const std::string file = rt::game_save_id() + "Files/Edit/chart.tavr";
  // The failing save comes first, so the files and the request checked for absence cannot be left
  // over from a successful round.
  for (bool saved : {false, true}) {
    SCOPED_TRACE(saved);
    // The tab's file is gone; where the save is to fail a folder takes its
    // name.
    std::filesystem::remove_all(file);
    // A folder of the same name makes writing the file fail.
    if (!saved) std::filesystem::create_directory(file);
    // These fields, and the request number below, are reset so that each round's checks see only
    // its own effects.
    program().tavrin_updating = false;
    program().tavrin_download_release_notes = "Notes#one";
    // Nothing listens there: the download fails in the background.
    program().tavrin_download_url = "https://127.0.0.1:9/Tavrin.zip";
    c().update.packageRequest = -1;
    show_message_box(c().ui, update_available_text("2.3.0"), messageBoxUpdateAvailable);
    show_message_box_continue_okay(c());
    // The check is for a regular file, since in the failing round the folder exists under that
    // path.
    EXPECT_EQ(std::filesystem::is_regular_file(file), saved);  // the tabs were saved first
    EXPECT_EQ(c().update.packageRequest >= 0, saved);  // the package download started
    EXPECT_EQ(program().tavrin_updating, saved);
    EXPECT_EQ(c().ui.toggleFadeToBlack, true);  // dimmed: behind the download, or behind the failure notice
    EXPECT_EQ(message_box_exists(messageBoxSaveFailed), !saved);
    // Nothing of the update is prepared unless the save worked: no notes, no request and no
    // updating flag.
    const std::string notes = updater_folder() + "Release Notes/release_notes.txt";
    EXPECT_EQ(rt::file_exists(notes), saved);
    EXPECT_TRUE(!saved || rt::directory_exists(updater_folder() + "Zip"));
    message_box_destroy(c().ui);
  }
  std::ifstream in(updater_folder() + "Release Notes/release_notes.txt");
  // The notes are written as they came; the # is not turned into a line break.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Notes#one");
  // Lets the background download finish failing before the variable that points to the test's data
  // folder is withdrawn.
  rt::http_wait_all();
  ::unsetenv("XDG_DATA_HOME");
}

TEST_F(DialogTest, RenameProjectMovesTheFileAndEveryLabel) {
  const std::string edit = rt::game_save_id() + "Files/Edit/";
  struct Case {
    const char* what;
    std::string typed;
    bool clashOnDisk;
    std::string wantName;
    int wantNotice;  // -1 none
  };
  // The four outcomes differ: a free name is taken, the name of another open tab gets a number
  // added, a file on disk that belongs to no tab refuses the rename, and so does a name containing
  // a path.
  const Case cases[] = {
      {"free name", "rose", false, "rose", -1},
      {"name of an open tab", "other", false, "", -1},
      {"a file no tab holds", "rose", true, "old", messageBoxRenameClash},
      {"a path", "../rose", false, "old", messageBoxInvalidEntry},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case starts from an empty folder, otherwise rose.tavr from the first case would itself
    // be a clash later on.
    std::filesystem::remove_all(edit);
    std::filesystem::create_directories(edit);
    std::ofstream(edit + "old.tavr") << "project";
    if (k.clashOnDisk) std::ofstream(edit + "rose.tavr") << "someone else's";
    ProjectState& p = c().projectState;
    // The project's own list of tabs is kept apart from the o_tab objects made below, and a rename
    // has to change both.
    p.listTabs = rt::ds_list_create();
    for (const char* n : {"old", "other"}) {
      rt::DsMap rec = rt::ds_map_create();
      rt::ds_map_set(rec, "name", n);
      rt::ds_map_set(rec, "type", kTabImage);
      rt::ds_list_add_map(p.listTabs, rec);
    }
    p.targetFileName = "old";
    p.targetFileTypeIndex = kTabImage;
    rt::instance_destroy(rt::object_index<o_tab>());
    o_tab* first = tab_create(218, 0, "old", kTabImage);
    o_tab* second = tab_create(430, 1, "other", kTabImage);
    show_message_box(c().ui, "", messageBoxRenameProject)->boxes.windowTextBox[0] = k.typed;
    show_message_box_continue_okay(c());
    // "" stands for the de-duplicated name "other (n)".
    const std::string wantName = k.wantName.empty() && p.targetFileName.rfind("other (", 0) == 0 ? p.targetFileName
                                                                                                : k.wantName;
    // In the two refused cases the wanted name is still "old", so the checks below also show that
    // the file, the tab label and the list record were left alone.
    EXPECT_EQ(p.targetFileName, wantName);
    EXPECT_EQ(first->tabFileName, wantName);
    EXPECT_EQ(second->tabFileName, "other");
    EXPECT_EQ(rt::as_string(rt::ds_map_find_value(rt::as_map(rt::ds_list_find_value(p.listTabs, 0)), "name")), wantName);
    EXPECT_TRUE(rt::file_exists(edit + wantName + ".tavr"));
    // A refused rename must not overwrite the file that was in the way.
    if (k.clashOnDisk) {
      std::ifstream in(edit + "rose.tavr");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
    }
    // A successful rename leaves no dialog open, while a refusal puts its notice in place of the
    // rename dialog.
    if (k.wantNotice >= 0)
      EXPECT_TRUE(message_box_exists(static_cast<DialogKind>(k.wantNotice)));
    else
      EXPECT_EQ(rt::instance_number<o_messageBox>(), 0);
    message_box_destroy(c().ui);
  }
}

TEST_F(DialogTest, EndProgramClosesThenEnds) {
  show_message_box(c().ui, "", messageBoxEndProgram);
  show_message_box_continue_okay(c());
  EXPECT_EQ(rt::instance_number<o_messageBox>(), 0);
  // The end of the program is looked for after one more step, which lets the request take effect.
  frames(1);
  EXPECT_FALSE(rt::game_running());
}

TEST_F(DialogTest, BuiltTexts) {
  // The coordinates are padded to a common right end: "(3, 4)" has 6 characters and 22 spaces,
  // "(120, 45)" has 9 and 19, so both lines come to 28.
  EXPECT_EQ(incomplete_stitch_text(3, 4), "Incomplete stitch detected at##" + std::string(22, ' ') + "(3, 4)####");
  EXPECT_EQ(incomplete_stitch_text(120, 45), "Incomplete stitch detected at##" + std::string(19, ' ') + "(120, 45)####");
  EXPECT_EQ(update_available_text("2.3.0"),
            "         New version available!##                        2.3.0" + std::string(24, ' ') +
                "##Would you like to download it?#(Your changes will be saved)####");
  const std::string t = criteria_failed_text(false, "92 colors", "(3, 4)");
  EXPECT_NE(t.find("Failed to export chart"), std::string::npos);
  // The two details are placed directly after their own criterion, the colour count after the
  // first and the position after the second.
  EXPECT_NE(t.find("equal to 80: 92 colors##2.) All colors converted to DMC colors: (3, 4)###Use"), std::string::npos);
}

}  // namespace
}  // namespace tavrin
