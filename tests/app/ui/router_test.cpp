// The three routers: enable rules as truth tables, the dispatch tables, the
// stamp of a floating selection, the spinner over large charts, the build
// labels and the view button's shift.
#include <functional>
#include <set>

#include "build/cell_queries.hpp"
#include "build/searched_marks.hpp"
#include "build/ui_router_pending.hpp"
#include "dialogs/kinds.hpp"
#include "ext/os.hpp"
#include "image/tools.hpp"
#include "rt/buffer.hpp"
#include "ui/button_frame.hpp"
#include "ui/button_ids.hpp"
#include "ui/toolbar_tables.hpp"
#include "widgets_fixture.hpp"

namespace tavrin::test {
namespace {

using RouterTest = WidgetTest;

std::set<int> image_ids() {
  std::set<int> ids{42, 43, 44, 57, 58};
  for (const auto& e : image_toolbar_table()) ids.insert(e.id);
  return ids;
}
std::set<int> build_ids() {
  std::set<int> ids{42, 43, 44, 57, 58};
  for (const auto& e : build_toolbar_table()) ids.insert(e.id);
  return ids;
}

// The ids enabled by the rule function.
std::set<int> enabled(const std::set<int>& ids, const std::function<double(int)>& alpha) {
  std::set<int> out;
  for (int id : ids)
    if (alpha(id) > 0.5) out.insert(id);
  return out;
}

TEST_F(RouterTest, HomeScreenEnablesHelpSettingsNewProjectOrTheDialogsButtons) {
  const std::set<int> ids = image_ids();
  auto home = [&] { return enabled(ids, [&](int id) { return home_button_alpha(*c, id); }); };
  EXPECT_EQ(home(), (std::set<int>{4, 15, 56}));
  c->dialogs.toggleAsyncDialogue = true;
  EXPECT_EQ(home(), (std::set<int>{42, 43, 44}));
  c->dialogs.toggleAsyncDialogue = false;
  o_messageBox* d = show_message_box(*c, "x", messageBoxMyStash);
  d->mapMyStashWorking = rt::ds_map_create();
  d->myStashSelectedX = -1;
  EXPECT_EQ(home(), (std::set<int>{42, 43, 44}));
  c->catalogue.colorPickerDMCNames[2][3] = "310";
  d->myStashSelectedX = 2, d->myStashSelectedY = 3;
  EXPECT_EQ(home(), (std::set<int>{42, 43, 44, 58}));
  rt::ds_map_set(d->mapMyStashWorking, "310", 1);
  EXPECT_EQ(home(), (std::set<int>{42, 43, 44, 57}));
  for (bool* flag : {&c->home.toggleExtractPdfImages, &c->settings.settingsDisplayReleaseNotes,
                     &c->settings.settingsDisplayReleaseNotesOnLoad, &program().tavrin_updating}) {
    *flag = true;
    EXPECT_TRUE(home().empty());
    *flag = false;
  }
  EXPECT_EQ(home_dispatch().size(), 8u);
  for (int id : {4, 15, 56, 42, 43, 44, 57, 58}) EXPECT_EQ(home_dispatch().count(id), 1u) << id;
}

TEST_F(RouterTest, ImageRulesByMode) {
  activate(0, kTabImage);
  ImageTab& t = c->image[0];
  CaptureTab& cap = c->capture[0];
  t.imageMainStitchWidth = t.imageMainStitchHeight = 500;
  t.imageToolTypeIndex = kToolSelect;
  const std::set<int> ids = image_ids();
  auto without = [&](std::set<int> s, std::initializer_list<int> out) {
    for (int id : out) s.erase(id);
    return s;
  };
  auto reset = [&] {
    t = ImageTab{}, t.imageMainStitchWidth = t.imageMainStitchHeight = 500;
    c->palette[0] = PaletteTab{};
  };
  struct Case {
    const char* what;
    std::function<void()> set;
    std::set<int> want;
  } cases[] = {
      // Outside any mode the dialog ids count as "every other id".
      {"empty undo list", [] {}, without(ids, {21})},
      {"undo at 0 of 3", [&] { t.listImageCompressedUndoRedo.resize(3), t.imageUndoRedoIndex = 0; }, without(ids, {20})},
      {"undo at last", [&] { t.listImageCompressedUndoRedo.resize(3), t.imageUndoRedoIndex = 2; }, without(ids, {21})},
      {"501 wide", [&] { t.imageMainStitchWidth = 501; }, without(ids, {21, 5, 6, 22, 23, 27, 33, 50, 54})},
      {"resampling", [&] { c->imageState.toggleDLLProcessing = true; }, {}},
      {"strip dragged", [&] { c->ui.tabsLatched = true; }, {}},
      {"prompt", [&] { c->dialogs.toggleAsyncDialogue = true; }, {42, 43, 44}},
      {"capture step 3", [&] { t.imageToggleCapture = true; }, {56, 41, 18, 19}},
      {"capture step 4", [&] {
         t.imageToggleCapture = true, t.imageCaptureState = CaptureStep::Grid, cap.imageCaptureUndoRedoIndex = 1;
         cap.listImageCaptureCompressedUndoRedo.resize(3);
       }, {56, 41, 18, 19, 20, 21}},
      {"edit colors at 0 of 1", [&] {
         t.imageToggleEditColors = true;
         c->palette[0].listImageEditColorsUndoRedo.resize(1), c->palette[0].imageEditColorsUndoRedoIndex = 0;
       }, {41, 18, 19}},
      {"edit colors at 1 of 3", [&] {
         t.imageToggleEditColors = true;
         c->palette[0].listImageEditColorsUndoRedo.resize(3), c->palette[0].imageEditColorsUndoRedoIndex = 1;
       }, {41, 18, 19, 20, 21}},
      {"crop panel", [&] { t.imageToggleCrop = true; }, {41, 18, 19}},
      {"export chart panel", [&] { t.imageToggleExportChart = true; }, {41, 18, 19}},
      {"back stitch drawn", [&] {
         t.imageToolTypeIndex = kToolPencil, t.imageDrawMainPartialBack = {false, false, false, true};
         t.imagePrevBackStitchX = 4;
       }, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    reset();
    k.set();
    EXPECT_EQ(enabled(ids, [&](int id) { return image_button_alpha(*c, id); }), k.want);
    c->imageState.toggleDLLProcessing = c->ui.tabsLatched = c->dialogs.toggleAsyncDialogue = false;
    t.imageToggleExportChart = false;
    cap = CaptureTab{};
  }
}

TEST_F(RouterTest, ImageDialogContinueFollowsItsKind) {
  activate(0, kTabImage);
  struct Case {
    DialogKind kind;
    std::string box0, box1;
    bool ticked, want;
  } cases[] = {
      {messageBoxCropSize, "3", "", false, false},       {messageBoxCropSize, "3", "4", false, true},
      {messageBoxResizeImageSize, "", "4", false, false}, {messageBoxCaptureTerms, "", "", false, false},
      {messageBoxCaptureTerms, "", "", true, true},       {messageBoxFileSaved, "", "", false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    o_messageBox* d = show_message_box(*c, "x", k.kind);
    d->boxes.windowTextBox[0] = k.box0, d->boxes.windowTextBox[1] = k.box1;
    c->settings.settingsTosCaptureSignedX = k.ticked;
    EXPECT_EQ(image_button_alpha(*c, kButtonContinue) > 0.5, k.want);
    EXPECT_GT(image_button_alpha(*c, kButtonOkay), 0.5);
    EXPECT_GT(image_button_alpha(*c, kButtonCancel), 0.5);
    EXPECT_LT(image_button_alpha(*c, 56), 0.5);
    message_box_destroy(*c);
  }
}

TEST_F(RouterTest, ImageClicksStampAFloatingSelectionExceptForViewAndUndoButtons) {
  activate(0, kTabImage);
  ImageTab& t = c->image[0];
  t.imageMainStitchWidth = t.imageMainStitchHeight = 20;
  set_ui_buttons(*c, kTabImage);
  adjust_screen_size_for_clarity(*c);
  for (int id : {18, 19, 20, 41, 33, 56}) {
    SCOPED_TRACE(id);
    t.imageToolTypeIndex = kToolSelect;
    t.buffImageSelectMainStitch = rt::buffer_create(4, rt::buffer_fixed, 1);
    o_button* b = button(id);
    ASSERT_NE(b, nullptr);
    b->imageAlpha = 1;
    frames();
    click(b->x + 2, b->y + 2);
    // The commit puts the piece down and frees its buffer.
    const bool stamped = !rt::buffer_exists(t.buffImageSelectMainStitch);
    EXPECT_EQ(stamped, id == 33 || id == 56);
    message_box_destroy(*c);
    t.buffImageSelectMainStitch.reset();
  }
  EXPECT_EQ(image_dispatch().size(), 34u);
  for (int id : image_ids()) EXPECT_EQ(image_dispatch().count(id), 1u) << id;
}

TEST_F(RouterTest, LargeChartsSpinDuringRotateFlipAndUndo) {
  activate(0, kTabImage);
  ImageTab& t = c->image[0];
  static int starts = 0;
  ext_overlay_spinner_start.bind(+[](const char*, double, double) { return double(++starts); });
  for (int w : {500, 501}) {
    t.imageMainStitchWidth = w, t.imageMainStitchHeight = 10;
    starts = 0;
    o_button dummy;
    image_dispatch().at(20)(*c, dummy);
    EXPECT_EQ(starts, w > 500 ? 1 : 0) << w;
  }
  ext_overlay_spinner_start.bind_address(nullptr);
}

TEST_F(RouterTest, BuildRulesByViewAndMode) {
  activate(0, kTabBuild);
  BuildTab& b = c->build[0];
  const std::set<int> ids = build_ids();
  std::set<int> toolbar;
  for (const auto& e : build_toolbar_table()) toolbar.insert(e.id);
  auto without = [&](std::set<int> s, std::initializer_list<int> out) {
    for (int id : out) s.erase(id);
    return s;
  };
  auto reset = [&] { b = BuildTab{}, b.buildCellSize = 8; };
  struct Case {
    const char* what;
    std::function<void()> set;
    std::set<int> want;
  } cases[] = {
      {"pencil mode, empty undo", [] {}, without(toolbar, {10, 21})},
      {"search mode", [&] { b.buildTogglePencilSearchMode = true; }, without(toolbar, {11, 21})},
      {"cell size 32", [&] { b.buildCellSize = 32; }, without(toolbar, {10, 21, 18})},
      {"cell size 2", [&] { b.buildCellSize = 2; }, without(toolbar, {10, 21})},
      {"cell size 1", [&] { b.buildCellSize = 1; }, without(toolbar, {10, 21, 19})},
      {"progress view", [&] { b.buildViewTypeIndex = 2; }, {2, 3, 56, 14, 16, 41}},
      {"inspect window", [&] { b.buildDisplayBlock = true; }, {8, 9, 13, 20}},
      {"ledger", [&] { b.buildToggleShowLedger = true; }, {}},
      {"prompt", [&] { c->dialogs.toggleAsyncDialogue = true; }, {42, 43, 44}},
      {"prompt over the ledger", [&] { b.buildToggleShowLedger = c->dialogs.toggleAsyncDialogue = true; }, {42, 43, 44}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    reset();
    k.set();
    std::set<int> want = k.want;
    // Dialog buttons count as "every other id" outside a dialog.
    if (std::string(k.what).find("prompt") == std::string::npos && std::string(k.what) != "inspect window" &&
        std::string(k.what) != "ledger")
      want.insert({42, 43, 44, 57, 58});
    if (std::string(k.what) == "inspect window") want.insert({42, 43, 44});
    EXPECT_EQ(enabled(ids, [&](int id) { return build_button_alpha(*c, id); }), want);
    c->dialogs.toggleAsyncDialogue = false;
  }
  EXPECT_EQ(build_dispatch().size(), 34u);
}

TEST_F(RouterTest, BuildLabelsFollowTheStateAndTheViewButtonShifts) {
  activate(0, kTabBuild);
  BuildTab& b = open_build_chart(40, 30);
  // Every switch off, whatever a fresh tab starts with.
  b.buildToggleOneBlockAllBlocks = b.buildToggleShowSearchedStitches = b.buildToggleAllLocalColors = false;
  b.buildToggleDisplayBackStitches = b.buildToggleChangeTemplate = b.buildToggleShowSquaresStitches = false;
  b.buildDisplaySymbolsType = 0;
  set_ui_buttons(*c, kTabBuild);
  adjust_screen_size_for_clarity(*c);
  frames();
  const std::vector<std::pair<int, std::string>> off = {
      {29, "One Block"}, {30, "Hide"}, {45, "Hide#Symbols"}, {14, "Template"}, {13, "All"}, {16, "Grid Off"},
      {51, "Back Stitches Off"}, {35, "Color Template"}, {52, "Squares"}, {12, "Pencil"}};
  for (const auto& [id, text] : off) EXPECT_EQ(button(id)->text, text) << id;
  b.buildToggleOneBlockAllBlocks = b.buildToggleShowSearchedStitches = b.buildToggleAllLocalColors = true;
  b.buildToggleDisplayBackStitches = b.buildToggleChangeTemplate = b.buildToggleShowSquaresStitches = true;
  b.buildTogglePencilSearchMode = true;
  b.buildDisplaySymbolsType = 2;
  c->ui[0].toggleGrid = true;
  frames();
  const std::vector<std::pair<int, std::string>> on = {
      {29, "All Blocks"}, {30, "Show"}, {45, "Show All#Symbols"}, {13, "Local"}, {16, "Grid On"},
      {51, "Back Stitches On"}, {35, "B & W Template"}, {52, "Stitches"}, {12, "Search"}};
  for (const auto& [id, text] : on) EXPECT_EQ(button(id)->text, text) << id;
  // The view button over a whole cycle: -12, +12, 0, 0.
  o_button* view = button(14);
  const double x0 = view->x;
  const std::vector<std::pair<double, std::string>> cycle = {
      {-12, "No Template"}, {0, "Progress"}, {0, "Preview"}, {0, "Template"}};
  for (const auto& [dx, label] : cycle) {
    click(view->x + 2, view->y + 2);
    EXPECT_EQ(view->x - x0, dx) << label;
    EXPECT_EQ(view->text, label);
  }
  // 29, 30 and 31 switch to search mode first, then do their own work: one
  // block or all, searched stitches shown or hidden, the searched marks
  // cleared.
  auto searched = [&] {
    int n = 0;
    for (uint32_t v : build_searched_cells(b)) n += v != 0;
    return n;
  };
  for (int id : {29, 30, 31}) {
    SCOPED_TRACE(id);
    build_toggle_pencil_search_mode(*c, true);
    b.buildToggleShowSearchedStitches = true;
    build_remove_add_searched_stitch(*c, 4, 4);
    ASSERT_GT(searched(), 0);
    build_toggle_pencil_search_mode(*c, false);
    const bool oneBlock = b.buildToggleOneBlockAllBlocks, shown = b.buildToggleShowSearchedStitches;
    o_button dummy;
    build_dispatch().at(id)(*c, dummy);
    EXPECT_TRUE(b.buildTogglePencilSearchMode);
    EXPECT_EQ(b.buildToggleOneBlockAllBlocks, id == 29 ? !oneBlock : oneBlock);
    EXPECT_EQ(b.buildToggleShowSearchedStitches, id == 30 ? !shown : shown);
    EXPECT_EQ(searched() == 0, id == 31);
    build_clear_searched_stitches(*c);
  }
}

}  // namespace
}  // namespace tavrin::test
