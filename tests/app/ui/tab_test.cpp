// The project tabs: the shown name, clicks, the hold before a drag, the
// strip's drag, snap and packing, hiding, the fade and the info box.
#include "dialogs/kinds.hpp"
#include "rt/gfx_text.hpp"
#include "ui/o_tab.hpp"
#include "widgets_fixture.hpp"

namespace tavrin::test {
namespace {

// Exercises the strip of project tabs with scripted presses, from the shown name to the placing of
// a new tab. SetUp makes A the active project in slot 0 and places two image tabs 212 pixels
// apart, at 218 and 430. The helpers build on each other: drag uses press_and_hold to get past the
// hold, moves the pointer, then calls release. Tabs fade in over sixteen frames, so tests of
// clicks and drags step those frames first. Results are read from the tabs' x and image_alpha and
// from the shared controller state.
class TabTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    activate(0, kTabImage, "A");
    a = tab_create(218, 0, "A", kTabImage);
    b = tab_create(430, 1, "B", kTabImage);
  }
  // Presses on the tab's body and holds for `held` further frames.
  void press_and_hold(const o_tab* t, int held) {
    move(t->x + 60, 10);
    rt::headless::mouse_down(1);
    frames();
    frames(held);
  }
  void release() {
    rt::headless::mouse_up(1);
    frames();
  }
  // Drags the strip by dx from tab t and lets go.
  void drag(const o_tab* t, double dx) {
    press_and_hold(t, 11);
    // A failed assertion here leaves only this helper, so the calling test goes on to its own
    // checks.
    ASSERT_TRUE(c->ui.tabsLatched);
    move(t->x + 60 + dx, 10);
    frames();
    release();
  }
  o_tab* a = nullptr;
  o_tab* b = nullptr;
};

// Measures in the tab font and puts the previous font back, so a call leaves the drawing state as
// it was.
double name_width(const std::string& s) {
  const rt::Font before = rt::draw_get_font();
  rt::draw_set_font(rt::font_find(kTabNameFont));
  const double w = rt::string_width(s);
  rt::draw_set_font(before);
  return w;
}

TEST_F(TabTest, NamesLongerThan74PixelsAreCutByWholeCharacters) {
  // A name exactly 74 pixels wide.
  std::string exact;
  // Tries mixes of wide and narrow letters until one measures the limit exactly; both loops stop
  // at the first hit.
  for (int wide = 0; wide < 20 && exact.empty(); ++wide)
    for (int narrow = 0; narrow < 60 && exact.empty(); ++narrow) {
      const std::string s = std::string(wide, 'm') + std::string(narrow, 'l');
      if (name_width(s) == kTabNameWidth) exact = s;
    }
  ASSERT_FALSE(exact.empty());
  // string_width measures in the current font, so the tab font has to stay set for the checks that
  // follow.
  rt::draw_set_font(rt::font_find(kTabNameFont));
  EXPECT_EQ(tab_shown_name(exact), exact);
  const std::string longer = exact + "l";
  ASSERT_GT(rt::string_width(longer), kTabNameWidth);
  // The dots are not counted in the 74 pixels: the part before them may fill the limit by itself.
  EXPECT_EQ(tab_shown_name(longer), exact + "...");
  // Non-ASCII names lose whole characters.
  const std::string accented = "Ünïcödé ßtïtch çhàrt fröm Grändmä";
  const std::string shown = tab_shown_name(accented);
  ASSERT_GT(shown.size(), 3u);
  const std::string prefix = shown.substr(0, shown.size() - 3);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  EXPECT_EQ(accented.compare(0, prefix.size(), prefix), 0);
  EXPECT_LE(rt::string_width(prefix), kTabNameWidth);
  // In UTF-8 a byte of the form 10xxxxxx continues a character. Were the cut inside "ü", the next
  // byte would be such a byte and the masked value would be 0x80.
  const auto next = static_cast<unsigned char>(accented[prefix.size()]);
  EXPECT_NE(next & 0xC0, 0x80);  // the cut lies between two characters
  EXPECT_EQ(tab_shown_name(""), "");
}

TEST_F(TabTest, PressOnTheBodyReleasedOnTheCloseMarkAsksToClose) {
  frames(16);
  move(b->x + 60, 10);
  rt::headless::mouse_down(1);
  frames();
  // Still the same tab, but near its right end, on the close mark; where the button is released
  // decides the action.
  move(b->x + 180, 12);
  release();
  ASSERT_NE(message_box_current(), nullptr);
  EXPECT_EQ(message_box_current()->messageBoxIndex, messageBoxDeleteTab);
  EXPECT_EQ(message_box_current()->displayedText, "Are you sure you would like to delete?#####");
  EXPECT_EQ(c->dialogs.targetTabToDelete, 1);
  // Asking to close a tab does not activate it: slot 0 stays the active one.
  EXPECT_EQ(c->projectState.tabIndex, 0);
}

TEST_F(TabTest, AReleaseWithinTenHeldFramesActivatesAndTheEleventhStartsADrag) {
  frames(16);
  press_and_hold(a, 10);  // the active tab: nothing
  release();
  EXPECT_EQ(c->projectState.targetFileName, "A");
  // The press frame is not among the ten, so the button is down for eleven frames here and the tab
  // still counts as clicked.
  press_and_hold(b, 10);
  EXPECT_FALSE(c->ui.tabsLatched);
  release();
  EXPECT_EQ(c->projectState.targetFileName, "B");
  EXPECT_EQ(c->projectState.tabIndex, 1);
  press_and_hold(a, 11);
  EXPECT_TRUE(c->ui.tabsLatched);
  // The whole strip is latched, not just the tab under the pointer.
  EXPECT_TRUE(a->latched && b->latched);
  release();
  EXPECT_FALSE(c->ui.tabsLatched);
  EXPECT_EQ(c->projectState.targetFileName, "B");  // the drag's end activates nothing
}

TEST_F(TabTest, StripSnapsToTheLatticeByTheFloorAndStaysAtTheAnchor) {
  frames(16);
  // The results fit floor(x / 212) * 212 + 6. Moved by -6, A is at 212 and goes back to 218; moved
  // by -7, it is at 211 and drops to 6. The two large drags show the limits: A does not go right
  // of 218, and B, the last tab, does not go left of it.
  struct Case {
    double dx, want_a, want_b;
  } cases[] = {{-6, 218, 430}, {-7, 6, 218}, {300, 218, 430}, {-600, 6, 218}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dx);
    a->x = 218, b->x = 430;
    drag(b, k.dx);
    EXPECT_EQ(a->x, k.want_a);
    EXPECT_EQ(b->x, k.want_b);
    EXPECT_FALSE(a->latched || b->latched);
  }
}

TEST_F(TabTest, LoneTabPacksToEightLeftOfTheAnchorAndTabsBelow188Hide) {
  rt::instance_destroy(a);
  frames(20);
  // With one tab left the strip packs from 430 to 218 - 8 = 210.
  EXPECT_EQ(b->x, 210);
  EXPECT_EQ(b->image_alpha, 1);  // 210 >= 188: shown
  b->x = 187;
  frames(16);
  EXPECT_EQ(b->image_alpha, 0);
  click(b->x + 60, 10);
  EXPECT_EQ(c->projectState.tabIndex, 0);  // hidden tabs take no clicks
}

TEST_F(TabTest, FadesOverSixteenFramesAndHidesWithoutAProject) {
  for (int i = 1; i <= 16; ++i) {
    frames();
    // The step of 1/16 is exact in binary, so the sum reaches 1 without an error building up.
    EXPECT_DOUBLE_EQ(a->image_alpha, i / 16.0);
  }
  frames();
  EXPECT_EQ(a->image_alpha, 1);
  c->projectState.targetFileTypeIndex = kTabNone;
  frames(16);
  EXPECT_EQ(a->image_alpha, 0);
  c->projectState.targetFileTypeIndex = kTabImage;
  // The project is back, yet the tabs stay hidden, because the open settings page hides them too.
  rt::view_set_visible(kViewSettingsPage, true);
  frames(2);
  EXPECT_EQ(a->image_alpha, 0);
}

TEST_F(TabTest, InfoBoxShowsAtOnceForANewTabAndThenAfterSixtyFrames) {
  b->tabFileName = "A project name too long for its tab";
  // The recorder holds the last frame's calls only, so this tells whether the box was drawn in
  // that frame.
  auto info_shown = [] {
    for (const auto& d : rt::gfx::recorder_calls())
      if (d.text.find("A project name too long for its tab") != std::string::npos) return true;
    return false;
  };
  move(b->x + 60, 10);
  frames();
  EXPECT_TRUE(info_shown());
  move(b->x + 60, 200);
  frames();
  move(b->x + 60, 10);
  // After the pointer has left and come back, sixty frames pass without the box and the next one
  // draws it.
  for (int i = 0; i < 60; ++i) {
    frames();
    ASSERT_FALSE(info_shown()) << i;
  }
  frames();
  EXPECT_TRUE(info_shown());
}

TEST_F(TabTest, AStalePressNeverActivatesLater) {
  frames(16);
  move(b->x + 60, 10);
  rt::headless::mouse_down(1);
  frames();
  move(b->x + 60, 300);
  release();
  // A release off the tab drops its press, so no later release can act on it.
  EXPECT_FALSE(b->clicked);
  // Pressed in the work area, released over the tab.
  rt::headless::mouse_down(1);
  frames();
  // The button is already down when the pointer reaches the tab, so the tab has no press of its
  // own.
  move(b->x + 60, 10);
  frames();
  release();
  EXPECT_EQ(c->projectState.targetFileName, "A");
  // Presses and releases while a dialog opens hide the tabs: nothing acts.
  show_message_box(c->ui, "x", messageBoxFileSaved);
  click(b->x + 60, 10);
  EXPECT_EQ(c->projectState.targetFileName, "A");
}

TEST_F(TabTest, NewTabsTakeTheAnchorAndBringHiddenTabsBack) {
  a->x = 6;  // dragged out of view on the left
  o_tab* n = tab_add(2, "N", kTabBuild);
  EXPECT_EQ(n->x, 218);
  // Both old tabs move by the same two steps of 212: one brings A from 6 back to the anchor at
  // 218, the other makes room there for the new tab.
  EXPECT_EQ(a->x, 6 + 2 * 212);
  EXPECT_EQ(b->x, 430 + 2 * 212);
  EXPECT_EQ(tab_for_slot(2), n);
}

}  // namespace
}  // namespace tavrin::test
