// The toolbar tables, set_ui_buttons and the button frame the routers share:
// band, hover box, highlight, ghost clicks, the enable lag, the pages, and
// the dialog buttons confirming through the routers.
#include "dialogs/kinds.hpp"
#include "rt/gfx_text.hpp"
#include "rt/strings.hpp"
#include "shell/routes/button_frame.hpp"
#include "ui/button_ids.hpp"
#include "shell/routes/toolbar_tables.hpp"
#include "widgets_fixture.hpp"

namespace tavrin::test {
namespace {

using ToolbarTest = WidgetTest;

// Gives the buttons in the order rt::with visits them, which the table test relies on to pair
// button i with entry i. The pointers hold only until the buttons are rebuilt.
std::vector<o_button*> all_buttons() {
  std::vector<o_button*> out;
  rt::with<o_button>([&](o_button& b) { out.push_back(&b); });
  return out;
}

// Room coordinates of view v to window pixels.
double wx(int v, double x) { return rt::view_get_xport(v) + x - rt::camera_get_view_x(rt::view_get_camera(v)); }
// Takes off the camera's position and adds the port's, with no scaling, so it fits a view shown at
// one window pixel to one room unit.
double wy(int v, double y) { return rt::view_get_yport(v) + y - rt::camera_get_view_y(rt::view_get_camera(v)); }

// Takes each draw_rectangle_colour call of the last frame as a button highlight. Other drawing
// through the same call in these frames would upset the counts.
std::vector<rt::gfx::DrawCall> highlights() {
  std::vector<rt::gfx::DrawCall> out;
  for (const auto& d : rt::gfx::recorder_calls())
    if (d.name == "draw_rectangle_colour") out.push_back(d);
  return out;
}

// Turns "#" into a line break first, so a two-line label measures as wide as its wider line. The
// font is put back afterwards.
double label_width(const std::string& text) {
  const rt::Font before = rt::draw_get_font();
  rt::draw_set_font(rt::font_find(kCommandButtonFont));
  const double w = rt::string_width(rt::string_hash_to_newline(text));
  rt::draw_set_font(before);
  return w;
}

TEST_F(ToolbarTest, EachKindGetsItsTableInOrder) {
  ASSERT_EQ(rt::ds_list_size(c->ui.listImageButtonsCreate), 29);
  ASSERT_EQ(rt::ds_list_size(c->ui.listBuildButtonsCreate), 29);
  // With no project the image table is used; an unknown kind such as 3 leaves no buttons at all,
  // not the earlier ones.
  struct Case {
    int kind;
    const std::vector<ToolbarEntry>* table;
  } cases[] = {{kTabNone, &image_toolbar_table()}, {kTabImage, &image_toolbar_table()},
               {kTabBuild, &build_toolbar_table()}, {3, nullptr}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    set_ui_buttons(c->ui, k.kind);
    const std::vector<o_button*> b = all_buttons();
    if (k.table == nullptr) {
      EXPECT_TRUE(b.empty());
      continue;
    }
    ASSERT_EQ(b.size(), 29u);
    for (size_t i = 0; i < b.size(); ++i) {
      EXPECT_EQ(b[i]->ID, id_value((*k.table)[i].id));
      EXPECT_EQ(b[i]->y, (*k.table)[i].y);
      EXPECT_EQ(b[i]->text, (*k.table)[i].text);
      // The tables give only y. The x stays 0 until the layout runs, which is why the other tests
      // call adjust_screen_size_for_clarity after set_ui_buttons.
      EXPECT_EQ(b[i]->x, 0);
      EXPECT_EQ(b[i]->imageAlpha, 1);
      EXPECT_FALSE(b[i]->clicked);
    }
  }
  set_ui_buttons(c->ui, kTabBuild);
  ASSERT_NE(button(ButtonId::PencilSearch), nullptr);
  // The button exists and can be found by its ID, but its y puts it far below the window.
  EXPECT_EQ(button(ButtonId::PencilSearch)->y, 9999999);
  EXPECT_EQ(button(ButtonId::PencilSearch)->text, "Pencil");
}

TEST_F(ToolbarTest, PointerIsInTheTopStripBandOnlyAboveItsHeight) {
  set_ui_buttons(c->ui, kTabNone);
  adjust_screen_size_for_clarity(*c);
  o_button* help = button(ButtonId::Help);
  help->y = 110;  // its box reaches below the strip (124)
  const double tw = label_width("Help");
  // The highlight spans y 110 to 130, so both positions lie within it; only the strip's lower
  // limit at 124 tells them apart.
  for (double y : {123.0, 124.0}) {
    SCOPED_TRACE(y);
    move(help->x + 2, y);
    frames();
    const auto h = highlights();
    if (y < 124) {
      ASSERT_EQ(h.size(), 1u);
      EXPECT_EQ(h[0].args[0], help->x);
      EXPECT_EQ(h[0].args[1], 110);
      // The box ends 11 past the label's width, and at 22 - 2 = 20 below the button's y for a
      // single line.
      EXPECT_EQ(h[0].args[2], help->x + tw + 11);
      EXPECT_EQ(h[0].args[3], 110 + 22 - 2);
    } else {
      EXPECT_TRUE(h.empty());
    }
  }
}

TEST_F(ToolbarTest, HoverBoxFollowsTheLabelAndTwoLineLabelsGetTallCaps) {
  activate(0, kTabBuild);
  c->build[0].buildCellSize = 8;
  c->build[0].buildDisplaySymbolsType = 0;  // symbols hidden
  set_ui_buttons(c->ui, kTabBuild);
  adjust_screen_size_for_clarity(*c);
  frames();  // labels from the tab's state
  o_button* sym = button(ButtonId::DisplaySymbols);
  ASSERT_EQ(sym->text, "Hide#Symbols");
  // The width of the whole label equals that of its wider line, so tw below serves both lines.
  const double tw = std::max(label_width("Hide"), label_width("Symbols"));
  EXPECT_EQ(tw, label_width("Hide#Symbols"));
  // Just inside and just outside the label's box, on the second line.
  move(sym->x + tw + 11, sym->y + 22 - 2 + 19);
  frames();
  ASSERT_EQ(highlights().size(), 1u);
  // The second line adds 19 to the box's height, so it ends at y + 39 where a one-line box ends at
  // y + 20.
  EXPECT_EQ(highlights()[0].args[3], sym->y + 20 + 19);
  std::vector<std::vector<double>> caps;
  // Arguments 1 to 3 are the sprite's frame, x and y, enough to tell which cap is drawn where.
  for (const auto& d : drawn("draw_sprite_ext")) caps.push_back({d.args[1], d.args[2], d.args[3]});
  const double x1 = sym->x, y1 = sym->y;
  // Four caps make the ends of a two-line box: 7 and 8 at the upper left and right, 9 and 10 below
  // them by 19.
  EXPECT_EQ(caps, (std::vector<std::vector<double>>{
                      {7, x1 - 6, y1}, {8, x1 + tw + 12, y1}, {9, x1 - 6, y1 + 19}, {10, x1 + tw + 12, y1 + 19}}));
  // One pixel further right than the last hit, so the two moves together fix the box's right edge
  // at tw + 11.
  move(sym->x + tw + 12, sym->y + 5);
  frames();
  EXPECT_TRUE(highlights().empty());
  // A one-line label: caps 5 and 6 at its ends.
  o_button* save = button(ButtonId::Save);
  move(save->x + 1, save->y + 1);
  frames();
  caps.clear();
  for (const auto& d : drawn("draw_sprite_ext")) caps.push_back({d.args[1], d.args[2], d.args[3]});
  const double tws = label_width("Save");
  EXPECT_EQ(caps, (std::vector<std::vector<double>>{{5, save->x - 6, save->y}, {6, save->x + tws + 12, save->y}}));
}

// A button's press outlives a release elsewhere, unlike a tab's. clicked stays true, and the next
// release over the button runs it, even when that second press began in the work area.
TEST_F(ToolbarTest, GhostClickRunsOnAReleaseAfterAPressElsewhere) {
  set_ui_buttons(c->ui, kTabNone);
  adjust_screen_size_for_clarity(*c);
  frames();
  o_button* help = button(ButtonId::Help);
  const double hx = help->x + 3, hy = help->y + 3;
  // Press on Help, release off it: nothing runs, the press is kept.
  move(hx, hy);
  rt::headless::mouse_down(1);
  frames();
  EXPECT_TRUE(help->clicked);
  move(hx, 300);
  frames();
  rt::headless::mouse_up(1);
  frames();
  EXPECT_FALSE(rt::view_get_visible(kViewInfoPage));
  EXPECT_TRUE(help->clicked);
  // A later press elsewhere released over Help runs it.
  rt::headless::mouse_down(1);
  frames();
  move(hx, hy);
  frames();
  rt::headless::mouse_up(1);
  frames();
  EXPECT_TRUE(rt::view_get_visible(kViewInfoPage));
}

TEST_F(ToolbarTest, EnableStateGovernsInputFromTheNextFrame) {
  set_ui_buttons(c->ui, kTabNone);
  adjust_screen_size_for_clarity(*c);
  o_button* help = button(ButtonId::Help);
  // Input is judged by the alpha the previous frame left, and the new state is set during the
  // frame. So the first frame ignores the press though it ends enabled, and the second shows the
  // highlight.
  help->imageAlpha = kButtonDisabled;  // as the last frame left it
  move(help->x + 3, help->y + 3);
  rt::headless::mouse_down(1);
  frames();
  EXPECT_TRUE(highlights().empty());
  EXPECT_FALSE(help->clicked);
  EXPECT_EQ(help->imageAlpha, kButtonEnabled);
  frames();
  EXPECT_EQ(highlights().size(), 1u);
  // Dimmed Save: drawn at 0.25 with no highlight.
  o_button* save = button(ButtonId::Save);
  move(save->x + 3, save->y + 3);
  frames();
  EXPECT_TRUE(highlights().empty());
  bool drawn_dim = false;
  // The label's alpha is the call's last argument. The result is overwritten at each match, so the
  // last "Save" drawn decides.
  for (const auto& d : drawn("draw_text_colour"))
    if (d.text == "Save") drawn_dim = d.args.back() == kButtonDisabled;
  EXPECT_TRUE(drawn_dim);
}

TEST_F(ToolbarTest, OpenPagesStopEveryButton) {
  set_ui_buttons(c->ui, kTabNone);
  adjust_screen_size_for_clarity(*c);
  o_button* help = button(ButtonId::Help);
  for (int page : {kViewInfoPage, kViewSettingsPage}) {
    SCOPED_TRACE(page);
    rt::view_set_visible(page, true);
    // A value that is neither the enabled nor the disabled alpha: if it is unchanged after the
    // click, the page has stopped the enable step as well as input and drawing.
    help->imageAlpha = 0.5;
    click(help->x + 3, help->y + 3);
    EXPECT_TRUE(drawn("draw_text_colour").empty());
    EXPECT_EQ(help->imageAlpha, 0.5);
    EXPECT_FALSE(help->clicked);
    rt::view_set_visible(page, false);
  }
}

TEST_F(ToolbarTest, DialogButtonsDrawInTheWorkAreaAndConfirmOrCancel) {
  for (double kind : {0.0, 1.0, 2.0}) {
    SCOPED_TRACE(kind);
    // Kind 0 runs with no active tab, so the dialog buttons are tried without a project too.
    if (kind > 0) activate(0, kind);
    set_ui_buttons(c->ui, static_cast<int>(kind));
    adjust_screen_size_for_clarity(*c);
    for (ButtonId which : {ButtonId::Continue, ButtonId::Cancel}) {
      // The box is opened directly, not through a tab's close mark, so no tab has been picked for
      // deletion.
      show_message_box(c->ui, "Are you sure?###", messageBoxDeleteTab);
      frames(20);
      o_button* b = button(which);
      ASSERT_NE(b, nullptr);
      bool labelled = false;
      // The view is checked along with the text: the label must be drawn in the work area's pass,
      // not in that of the toolbar.
      for (const auto& d : drawn("draw_text_colour"))
        labelled = labelled || (d.text == b->text && d.view == kViewWorkArea);
      EXPECT_TRUE(labelled);
      // The button's place is in room coordinates of the work area, while the mouse takes window
      // pixels.
      click(wx(kViewWorkArea, b->x + 10), wy(kViewWorkArea, b->y + 5));
      EXPECT_EQ(message_box_current(), nullptr);
      // Continue and Cancel end alike here, with the box closed and no tab left marked.
      EXPECT_EQ(c->dialogs.targetTabToDelete, -4);
    }
  }
}

}  // namespace
}  // namespace tavrin::test
