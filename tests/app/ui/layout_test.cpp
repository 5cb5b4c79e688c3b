// The layout pass: window size, views per tab kind and panel state, the
// toolbar's columns and labels, the per-kind fitting and the dialog reset.
#include <algorithm>
#include <cmath>
#include <map>

#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/tools.hpp"
#include "lib/views.hpp"
#include "rt/math.hpp"
#include "ui/button.hpp"
#include "ui/button_ids.hpp"
#include "shell/layout.hpp"
#include "ui/layout.hpp"
#include "ui/view_ids.hpp"
#include "ui_fixture.hpp"

namespace tavrin::test {
namespace {

// Integer rectangle in the order x, y, width, height. It stays an aggregate so that expectations
// can be written as Rect{0, 0, W, T}, and the defaulted comparison needs all four numbers to
// match.
struct Rect {
  int x, y, w, h;
  bool operator==(const Rect&) const = default;
};
// GoogleTest prints a failed comparison through this operator. It finds the operator by
// argument-dependent lookup, so it has to stay in the same namespace as Rect.
std::ostream& operator<<(std::ostream& o, const Rect& r) {
  return o << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}
Rect port(int v) { return {rt::view_get_xport(v), rt::view_get_yport(v), rt::view_get_wport(v), rt::view_get_hport(v)}; }
// The camera holds its numbers as floating point and the casts cut toward zero, so a fraction
// would be lost before the comparison: 40.9 would read as 40. The tests using this helper expect
// whole numbers.
Rect camera(int v) {
  const rt::Camera cam = rt::view_get_camera(v);
  return {static_cast<int>(rt::camera_get_view_x(cam)), static_cast<int>(rt::camera_get_view_y(cam)),
          static_cast<int>(rt::camera_get_view_width(cam)), static_cast<int>(rt::camera_get_view_height(cam))};
}

// The button starts at x 0, so after a layout pass its x is exactly what the layout gave it. Tests
// that depend on the row pass their own y, as the Rotate and Flip test does.
o_button* add_button(ButtonId id, const std::string& text, double y = 31) {
  o_button* b = rt::instance_create_depth<o_button>(0, y, 0);
  b->ID = id_value(id);
  b->text = text;
  return b;
}

using LayoutTest = UiTest;

// Width and height are raised independently: 1000x900 becomes 1200x900 and 1500x600 becomes
// 1500x640. The window, the application surface and the size remembered in program() must agree
// after the pass.
TEST_F(LayoutTest, WindowIsRaisedToTheMinimumAndKeptAboveIt) {
  struct Case {
    int w, h, want_w, want_h;
  } cases[] = {{1000, 500, 1200, 640}, {1000, 900, 1200, 900}, {1500, 600, 1500, 640}, {2600, 1500, 2600, 1500}};
  for (const Case& k : cases) {
    start(k.w, k.h);
    adjust_screen_size_for_clarity(*c);
    EXPECT_EQ(rt::window_get_width(), k.want_w) << k.w << "x" << k.h;
    EXPECT_EQ(rt::window_get_height(), k.want_h) << k.w << "x" << k.h;
    EXPECT_EQ(rt::surface_get_width(rt::application_surface), k.want_w);
    EXPECT_EQ(rt::surface_get_height(rt::application_surface), k.want_h);
    EXPECT_EQ(program().windowWidth, k.want_w);
    EXPECT_EQ(program().windowHeight, k.want_h);
    // The minimum now holds for the window itself.
    rt::headless::set_window_size(800, 400);
    EXPECT_EQ(rt::window_get_width(), 1200);
    EXPECT_EQ(rt::window_get_height(), 640);
  }
}

// Each row gives the expected top panel height T and pane width P, and the other views follow from
// them. For the image tab with Edit Colors open in a 1300x700 window, T is 124 and P is 300, so
// the work area is (300, 124, 1000, 576).
TEST_F(LayoutTest, ViewsFollowTheTabKindAndPanelState) {
  const int W = 1300, H = 700;
  struct Case {
    const char* name;
    int tab;
    double kind;
    bool collapsed, pane_shown;  // pane_shown: Edit Colors open / build stitch view
    double pane;
    int want_top, want_pane;
    bool want_pane_visible;
  } cases[] = {
      {"home screen", -1, kTabNone, false, false, 270, 124, 212, false},
      {"image tab, panel open, Edit Colors", 2, kTabImage, false, true, 300, 124, 300, true},
      {"image tab collapsed", 2, kTabImage, true, false, 300, 30, 300, false},
      {"build tab collapsed", 1, kTabBuild, true, true, 250, 58, 250, true},
      {"build tab open", 1, kTabBuild, false, true, 250, 124, 250, true},
      {"build ledger", 1, kTabBuild, false, false, 250, 124, 250, false},
      {"PDF browser over a collapsed build tab", 1, kTabNone, true, false, 260, 30, 260, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    start(W, H);
    c->projectState.tabIndex = k.tab;
    c->projectState.targetFileTypeIndex = k.kind;
    // The home screen has tab -1, which must not index the per-tab arrays. Its row's pane value of
    // 270 is therefore never stored, and the expected width of 212 does not come from the row's
    // input.
    if (k.tab >= 0) {
      c->ui[k.tab].collapseTopPanel = k.collapsed;
      c->ui[k.tab].leftWindowPaneX = k.pane;
      c->ui[k.tab].tabVisited = true;
      // One column drives both kinds of tab. Edit Colors shows the pane when its flag is on, while
      // the build tab shows it when the ledger flag is off, hence the negation.
      c->image[k.tab].imageToggleEditColors = k.pane_shown;
      c->build[k.tab].buildToggleShowLedger = !k.pane_shown;
    }
    adjust_screen_size_for_clarity(*c);
    const int T = k.want_top, P = k.want_pane;
    EXPECT_EQ(port(kViewTopPanel), (Rect{0, 0, W, T}));
    EXPECT_EQ(camera(kViewTopPanel), (Rect{0, 0, W, T}));
    EXPECT_EQ(port(kViewLeftPane), (Rect{0, T, P, H - T}));
    EXPECT_EQ(camera(kViewLeftPane), (Rect{0, T, P, H - T}));
    EXPECT_EQ(rt::view_get_visible(kViewLeftPane), k.want_pane_visible);
    // A hidden pane keeps its own port and camera size but takes no room from the work area. In
    // the ledger row P is 250, yet the work area starts at 0 and is the full 1300 wide.
    const int x1 = k.want_pane_visible ? P : 0;
    EXPECT_EQ(port(kViewWorkArea), (Rect{x1, T, W - x1, H - T}));
    // Only the camera's size is compared here. Where it looks depends on the tab's kind and on
    // whether it was visited, which the build and image tab tests below check.
    EXPECT_EQ(camera(kViewWorkArea).w, W - x1);
    EXPECT_EQ(camera(kViewWorkArea).h, H - T);
    for (int v : {kViewInfoPage, kViewSettingsPage}) {
      EXPECT_EQ(port(v), (Rect{0, 0, W, H}));
      EXPECT_EQ(camera(v), (Rect{0, 0, W, H}));
    }
  }
}

// In safe mode the top panel fills the whole window, 1200x640 after the minimum is applied, and
// the pass leaves the other checked views as they were.
TEST_F(LayoutTest, SafeModeSetsOnlyTheWindowAndTheTopPanel) {
  start(1000, 500);
  program().tavrin_safe_mode = true;
  // 17 is a marker. With no tab open a full pass would put the work area at x 0, so finding 17
  // afterwards shows that the view was not touched.
  rt::view_set_xport(kViewWorkArea, 17);
  // Okay is one of the ids a full pass removes while a dialog is open, so the button count of 1 at
  // the end shows that this removal was skipped.
  add_button(ButtonId::Okay, "Okay");
  o_messageBox* d = show_message_box(c->ui, "x", messageBoxFileSaved);
  const double timer = d->createChildButtonsTimer;
  adjust_screen_size_for_clarity(*c);
  EXPECT_EQ(port(kViewTopPanel), (Rect{0, 0, 1200, 640}));
  EXPECT_EQ(camera(kViewTopPanel), (Rect{0, 0, 1200, 640}));
  EXPECT_EQ(rt::view_get_xport(kViewWorkArea), 17);
  EXPECT_EQ(port(kViewInfoPage), (Rect{0, 0, 0, 0}));
  EXPECT_EQ(program().windowWidth, 1200);
  EXPECT_EQ(program().windowHeight, 640);
  // The dialog keeps its buttons and is not asked to make them again.
  EXPECT_EQ(d->createChildButtonsTimer, timer);
  EXPECT_EQ(rt::instance_number<o_button>(), 1);
}

TEST_F(LayoutTest, ImageTabIsFittedOnlyWhileUnvisited) {
  // Unvisited, the chart is fitted to the work area, or the legend and page
  // previews take the export's own place and zoom from the window size.
  struct Case {
    const char* name;
    bool visited, exportChart, cover, pages;
    bool want_export_place, want_fitted;
  } cases[] = {
      {"unvisited", false, false, false, false, false, true},
      {"unvisited, export chart with cover", false, true, true, false, true, false},
      {"unvisited, export chart as pages", false, true, false, true, true, false},
      {"unvisited, export chart full page", false, true, false, false, false, true},
      {"visited", true, false, false, false, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    start(1200, 640);
    c->projectState.tabIndex = 3;
    c->projectState.targetFileTypeIndex = kTabImage;
    c->ui[3].tabVisited = k.visited;
    c->image[3].imageSetInitialZoomVal = false;
    c->image[3].imageMainStitchWidth = c->image[3].imageMainStitchHeight = 10;
    c->image[3].imageToggleExportChart = k.exportChart;
    c->exports[3].imageToggleExportChartDMCCover = k.cover;
    // The two entries act as a radio pair, so exactly one is set. The pages row selects the
    // second, and the full page row selects the first.
    c->exports[3].imageExportChartPageRadioButton = {!k.pages, k.pages};
    rt::camera_set_view_pos(rt::camera_create(), 0, 0);
    adjust_screen_size_for_clarity(*c);
    const ImageTab& t = c->image[3];
    const double top = view_get(14, kViewTopPanel);
    // The doubles are compared exactly, so the expected values have to be computed with the same
    // expressions and constants as the layout's. The place is 1200 * 0.36 = 432, and the zoom
    // depends on the height left below the top panel, whose value is read back from the view.
    EXPECT_EQ(t.imageMainStitchTopLeftX == 1200 * 0.36 && t.imageZoomVal == (640 - top) * 0.00155 &&
                  t.imageInitialZoomVal == t.imageZoomVal,
              k.want_export_place);
    // The fit: the zoom at which the chart fits the work area.
    EXPECT_EQ(t.imageInitialZoomVal > 0 && !k.want_export_place, k.want_fitted);
  }
}

// The chart is centred in the work area: (930 - 200) / 2 = 365 across and (516 - 100) / 2 = 208
// down. Once the tab counts as visited, the camera goes to the saved view position and the chart
// stays where it was.
TEST_F(LayoutTest, BuildTabIsCentredWhileUnvisitedAndReturnsToItsSavedPlaceAfter) {
  BuildTab& b = c->build[0];
  c->projectState.tabIndex = 0;
  c->projectState.targetFileTypeIndex = kTabBuild;
  b.buildMainStitchTotalWidth = 200, b.buildMainStitchTotalHeight = 100;
  b.buildCellSize = 10;
  // These are counted in cells. With a cell size of 10 they become the 30 and 40 pixels in the
  // camera expectations below.
  b.buildLastRecTopLeftXArray = 3, b.buildLastRecTopLeftYArray = 4;
  // Pane shown: the work area is 1200 - 270 = 930 by 640 - 124 = 516.
  adjust_screen_size_for_clarity(*c);
  EXPECT_EQ(b.buildMainStitchTopLeftX, 365);
  EXPECT_EQ(b.buildMainStitchTopLeftY, 208);
  // The camera is centred on a point near the last rectangle: 365 + 30 + 50 is that point and 465
  // is half the work area's width, giving -20. Down the chart it is 208 + 40 + 50 - 258 = 40. The
  // pass also saves both numbers as the tab's last view position.
  EXPECT_EQ(camera(kViewWorkArea).x, 365 + 30 + 50 - 465);
  EXPECT_EQ(camera(kViewWorkArea).y, 208 + 40 + 50 - 258);
  EXPECT_EQ(c->project[0].lastViewXView, -20);
  EXPECT_EQ(c->project[0].lastViewYView, 40);

  // In the progress view the pane is hidden and the chart centred in the full width.
  b.buildViewTypeIndex = 2;
  adjust_screen_size_for_clarity(*c);
  EXPECT_FALSE(rt::view_get_visible(kViewLeftPane));
  // With the pane hidden the work area is 1200 wide, so the centred place is (1200 - 200) / 2 =
  // 500.
  EXPECT_EQ(b.buildMainStitchTopLeftX, 500);

  c->ui[0].tabVisited = true;
  c->project[0].lastViewXView = 7, c->project[0].lastViewYView = 9;
  // The camera is moved away from the saved 7, 9 first, so that finding it there afterwards proves
  // the saved position was applied and the current scroll was not simply kept.
  rt::camera_set_view_pos(rt::view_get_camera(kViewWorkArea), 100, 100);
  adjust_screen_size_for_clarity(*c);
  EXPECT_EQ(camera(kViewWorkArea).x, 7);
  EXPECT_EQ(camera(kViewWorkArea).y, 9);
  EXPECT_EQ(b.buildMainStitchTopLeftX, 500);
}

// Unlike the build tab, a visited image tab keeps whatever scroll the camera has. The first pass
// sets up the views, the scroll is changed, and the second pass must leave it alone.
TEST_F(LayoutTest, ImageTabKeepsTheWorkAreaScrollPosition) {
  c->projectState.tabIndex = 0;
  c->projectState.targetFileTypeIndex = kTabImage;
  c->ui[0].tabVisited = true;
  adjust_screen_size_for_clarity(*c);
  rt::camera_set_view_pos(rt::view_get_camera(kViewWorkArea), 55, 66);
  adjust_screen_size_for_clarity(*c);
  EXPECT_EQ(camera(kViewWorkArea).x, 55);
  EXPECT_EQ(camera(kViewWorkArea).y, 66);
}

// A dropped region has state Empty, a top left of -1, and neither its base surface nor its outline
// buffer. The pencil row holds the same region data and must keep all of it, because only the wand
// tool triggers the drop.
TEST_F(LayoutTest, MagicWandRegionIsDroppedAndAFloatingOneCancelled) {
  struct Case {
    const char* name;
    double tool;
    bool lifted;
    bool want_dropped;
  } cases[] = {
      {"selected region", kToolMagicWand, false, true},
      {"floating region, through the wand's cancel", kToolMagicWand, true, true},
      {"another tool", kToolPencil, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    start(1200, 640);
    c->projectState.tabIndex = 0;
    c->projectState.targetFileTypeIndex = kTabImage;
    c->ui[0].tabVisited = true;
    ImageTab& t = c->image[0];
    t.imageToolTypeIndex = static_cast<int>(k.tool);
    t.imageMagicWandLifted = k.lifted;
    t.imageMagicWandState = MagicWandState::Selected;
    t.imageMagicWandTopLeftX = 4, t.imageMagicWandTopLeftY = 5;
    t.surfImageMagicWandBase = rt::surface_create(4, 4);
    t.buffImageMagicWandOutline = rt::buffer_create(16, rt::buffer_fixed, 1);
    // The copy refers to the same surface, so the test can still ask whether it was freed after
    // the pass has changed the tab's own field.
    const rt::Surface base = t.surfImageMagicWandBase;
    adjust_screen_size_for_clarity(*c);
    EXPECT_EQ(t.imageMagicWandState, k.want_dropped ? MagicWandState::Empty : MagicWandState::Selected);
    EXPECT_EQ(t.imageMagicWandTopLeftX, k.want_dropped ? -1 : 4);
    EXPECT_EQ(rt::surface_exists(base), !k.want_dropped);
    EXPECT_EQ(t.buffImageMagicWandOutline.is_none(), k.want_dropped);
  }
}

TEST_F(LayoutTest, OpenDialogLosesItsButtonsUntilItsNextDraw) {
  for (ButtonId id : {ButtonId::Okay, ButtonId::Cancel, ButtonId::Continue, ButtonId::RemoveAll, ButtonId::AddThread,
                      ButtonId::Save, ButtonId::Settings})
    add_button(id, "x");
  adjust_screen_size_for_clarity(*c);
  EXPECT_EQ(rt::instance_number<o_button>(), 7);  // no dialog open
  o_messageBox* d = show_message_box(c->ui, "x", messageBoxFileSaved);
  d->createChildButtonsTimer = -1;  // its buttons made
  adjust_screen_size_for_clarity(*c);
  std::vector<double> left;
  // The comparison depends on order: Save was added before Settings, and rt::with has to visit
  // them that way. Both stay because they belong to the toolbar, while the five dialog ids are
  // removed.
  rt::with<o_button>([&](o_button& b) { left.push_back(b.ID); });
  EXPECT_EQ(left, (std::vector<double>{id_value(ButtonId::Save), id_value(ButtonId::Settings)}));
  EXPECT_EQ(d->createChildButtonsTimer, 1);  // made again at the next draws
}

// The first pass records the wanted width of 1200 although the window stays at 1000. One further
// pass during the draws records the real 1000, after which the sizes agree and no more passes run.
// That makes two layouts, not one for every draw.
TEST_F(LayoutTest, WindowThatRefusesTheMinimumIsLaidOutOnceNotEveryFrame) {
  start(1000, 500);
  rt::headless::refuse_window_resize(true);
  program().windowWidth = 1000, program().windowHeight = 500;
  // Each layout pass asks the open dialog to make its buttons again.
  o_messageBox* d = show_message_box(c->ui, "x", messageBoxFileSaved);
  int layouts = 0;
  // A pass leaves the timer at 1, which serves as the sign that one ran. Setting it back to -1
  // afterwards keeps the same pass from being counted twice.
  auto count_layout = [&] {
    if (d->createChildButtonsTimer == 1) ++layouts;
    d->createChildButtonsTimer = -1;
  };
  c->alarm(2);  // the first layout after start-up
  count_layout();
  EXPECT_EQ(program().windowWidth, 1200);
  for (int i = 0; i < 5; ++i) {
    c->draw();
    count_layout();
  }
  EXPECT_EQ(layouts, 2);
  EXPECT_EQ(rt::window_get_width(), 1000);
  EXPECT_EQ(program().windowWidth, 1000);
}

// Toolbar columns, before the label shift.
std::map<ButtonId, double> placed_columns(Controller& c, double kind, int w, const std::vector<ButtonId>& ids) {
  c.projectState.targetFileTypeIndex = kind;
  std::map<ButtonId, o_button*> buttons;
  for (ButtonId id : ids) buttons[id] = add_button(id, std::string(1, 'x'));
  // Every button carries the label "x", so all are shifted by the same amount, and taking it off
  // again gives the bare column. A button without a column starts at 0 and gets only the shift, so
  // it comes out as 0.
  const double shift = 15 - rt::floor(rt::string_width("x") / 2);
  place_toolbar_buttons(c, w);
  std::map<ButtonId, double> x;
  for (auto& [id, b] : buttons) x[id] = b->x - shift;
  // The positions are copied out before this, because the pointers in the map are dead afterwards.
  // Removing the buttons also lets the next call start from an empty toolbar.
  rt::with<o_button>([](o_button& b) { rt::instance_destroy(&b); });
  return x;
}

TEST_F(LayoutTest, ToolbarColumnsGrowWithTheWindowWidth) {
  using enum ButtonId;
  // One id for each column, from left to right. The entries pair by index with the nine numbers in
  // each row's want, so the two orders must stay the same.
  const std::vector<ButtonId> image_first = {NewProject,   Settings, ExportFile, EditColours, Brightness,
                                             ResizeCanvas, Preview,  SetGrid,    Undo};
  const std::vector<ButtonId> image_all = {
      NewProject,       CaptureChart, SaveAll,     Save,        Settings,     Help,
      Rename,           ExportFile,   ExportImage, ExportChart, Build,        EditColours,
      BackgroundColour, Brightness,   Sharpen,     Saturation,  ResizeCanvas, ResizeImage,
      Resample,         Crop,         Preview,     ResetView,   ZoomIn,       ZoomOut,
      SetGrid,          Rotate,       Flip,        Undo,        Redo};
  // Column i moves right by i times a common step: 0 at width 1205, 28 at 1500 and 68 at 1920.
  // Undo has index 8, so it goes from 1139 to 1139 + 8 * 28 = 1363, while NewProject at index 0
  // stays at 232.
  struct Case {
    int w;
    std::vector<double> want;
  } image[] = {
      {1200, {232, 346, 460, 589, 718, 832, 936, 1040, 1139}},
      {1205, {232, 346, 460, 589, 718, 832, 936, 1040, 1139}},
      {1500, {232, 374, 516, 673, 830, 972, 1104, 1236, 1363}},
      {1920, {232, 414, 596, 793, 990, 1172, 1344, 1516, 1683}},
  };
  for (double kind : {double(kTabNone), double(kTabImage)})
    for (const Case& k : image) {
      auto x = placed_columns(*c, kind, k.w, image_all);
      for (std::size_t i = 0; i < image_first.size(); ++i)
        EXPECT_EQ(x[image_first[i]], k.want[i])
            << "kind " << kind << " W " << k.w << " id " << id_value(image_first[i]);
      EXPECT_EQ(x[ZoomOut], x[Preview]);  // a column shares its x
      EXPECT_EQ(x[Redo], x[Undo]);
    }

  const std::vector<ButtonId> build_all = {
      LocalAllColours, NewProject, SaveAll, Save, ExportFile, Settings, Help, Rename, Pencil, AddBlock,
      RemoveBlock, Search, OneBlockAllBlocks, ClearSearched, ShowSearched, DisplaySymbols, FindIncomplete,
      ResetView, ZoomIn, ZoomOut, ChangeView, SquaresStitches, ShowLedger, ChangeTemplate, BackStitches,
      SetGrid, Undo, Redo, PencilSearch};
  auto x = placed_columns(*c, kTabBuild, 1200, build_all);
  const std::vector<std::pair<ButtonId, double>> want = {
      {LocalAllColours, 80}, {NewProject, 232},      {ExportFile, 336},     {Pencil, 450},
      {Search, 554},         {DisplaySymbols, 698},  {FindIncomplete, 663}, {ResetView, 782},
      {ChangeView, 896},     {ChangeTemplate, 1020}, {Undo, 1134},          {ShowSearched, 554},
      {SetGrid, 1020}};
  for (auto [id, wx] : want) EXPECT_EQ(x[id], wx) << "build id " << id_value(id);
  EXPECT_EQ(x[PencilSearch], 0);  // the second Pencil has no column

  // Kind 7 matches no toolbar, so the buttons get the label shift and nothing else, which
  // placed_columns turns back into 0.
  x = placed_columns(*c, 7, 1200, image_all);
  EXPECT_EQ(x[NewProject], 0);
  EXPECT_EQ(x[Undo], 0);
}

TEST_F(LayoutTest, ToolbarLabelsShiftTheirButtonsAndEmptyLabelsGetPlaceholders) {
  c->projectState.targetFileTypeIndex = 7;  // no columns: only the label steps
  // A label of odd width: half its width rounds down.
  std::string odd = "l";
  while (static_cast<int>(rt::string_width(odd)) % 2 == 0) odd += "l";
  const double w_odd = rt::string_width(odd);
  struct Case {
    ButtonId id;
    std::string text, want_text;
  } cases[] = {
      {ButtonId::DisplaySymbols, "", "Show All#Symbols"},
      {ButtonId::LocalAllColours, "", "All"},
      {ButtonId::ChangeTemplate, "", "B & W Template"},
      {ButtonId::DisplaySymbols, "Shown", "Shown"},
      {ButtonId::NewProject, "", ""},
      {ButtonId::Save, odd, odd},
      {ButtonId::Save, "Save#All", "Save#All"},
  };
  std::vector<o_button*> b;
  for (const Case& k : cases) b.push_back(add_button(k.id, k.text));
  place_toolbar_buttons(*c, 1200);
  for (std::size_t i = 0; i < b.size(); ++i) {
    EXPECT_EQ(b[i]->text, cases[i].want_text);
    // The expected x is measured from the final text, so the layout has to fill in a placeholder
    // before it measures the label. Otherwise the button would be placed for an empty label, at
    // 15.
    EXPECT_EQ(b[i]->x, 15 - rt::floor(rt::string_width(cases[i].want_text) / 2)) << cases[i].want_text;
  }
  // For an odd width, (w - 1) / 2 is the half rounded down: a label 31 wide gives 15 and an x of
  // 0. A half kept as 15.5 would fail here.
  EXPECT_EQ(b[5]->x, 15 - (w_odd - 1) / 2);
  // "#" counts as a character: one line, wider than either part.
  EXPECT_GT(rt::string_width("Save#All"), rt::string_width("Save"));
  EXPECT_EQ(b[4]->x, 15);
}

// The toggles are placed from the buttons' final x, so the label shift has to come first. Rotate
// starts from the column at 1040, its toggle sits 64 to the right, and Flip's toggle sits 44 to
// the right. Both are 2 below their button's y, as in 54 + 2 = 56.
TEST_F(LayoutTest, RotateAndFlipTogglesFollowTheirShiftedButtons) {
  c->projectState.tabIndex = 1;
  c->projectState.targetFileTypeIndex = kTabImage;
  c->ui[1].tabVisited = true;
  using enum ButtonId;
  for (ButtonId id : {NewProject, Settings, ExportFile, EditColours, Brightness, ResizeCanvas, Preview,
                      Resample, ResetView})
    add_button(id, "x");
  o_button* rotate = add_button(ButtonId::Rotate, "Rotate", 54);
  o_button* flip = add_button(ButtonId::Flip, "Flip", 77);
  adjust_screen_size_for_clarity(*c);
  EXPECT_EQ(rotate->x, 1040 + 15 - rt::floor(rt::string_width("Rotate") / 2));
  EXPECT_EQ(c->image[1].imageButtonToggleRotateX, rotate->x + 64);
  EXPECT_EQ(c->image[1].imageButtonToggleRotateY, 56);
  EXPECT_EQ(c->image[1].imageButtonToggleFlipX, flip->x + 44);
  EXPECT_EQ(c->image[1].imageButtonToggleFlipY, 79);
}

}  // namespace
}  // namespace tavrin::test
