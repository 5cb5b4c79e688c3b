// The text box's pointer, scrolling and drawing: clicks, Shift+click, double
// click, drag, the text beam, the scroll offsets, the selection blocks, the
// caret and its blink.
#include "add_text_fixture.hpp"
#include "addtext/text_box.hpp"
#include "rt/time.hpp"
#include "rt/window.hpp"

namespace tavrin::test {
namespace {

// The box's place and width. The text area inside it is 8 narrower and 6 lower than the box, which
// is where the offsets in px and py and the kW - 8 further down come from.
constexpr double kX = 100, kY = 100, kW = 230;
constexpr int kShift = 16;

class TextBoxViewTest : public AddTextTest {
 protected:
  TextBoxViewTest() { gameData = true; }
  void SetUp() override {
    AddTextTest::SetUp();
    // The mouse state is read inside the callback, so the press is true only in the frame after
    // down() and the held flag until up().
    run([this] {
      show_message_box_add_text_text_box(c().addText, dlg(), kX, kY, kW, boxH,
                                         rt::mouse_check_button_pressed(1), rt::mouse_check_button(1));
    });
    rt::draw_set_font(rt::font_find("fnt_text"));
    // The line height, measured once the box's font is set. The expected rows below are multiples
    // of it.
    H = rt::string_height("M");
  }
  void TearDown() override {
    rt::headless::key_up(kShift);
    AddTextTest::TearDown();
  }
  void start(const std::string& text, double anchor, double caret) {
    s().addTextString = text;
    dlg().addTextAnchor = anchor;
    dlg().addTextCaret = caret;
  }
  static double w(const std::string& t) {
    // Set on each call, because a frame drawn in between may have left another font selected and
    // the width would then be wrong.
    rt::draw_set_font(rt::font_find("fnt_text"));
    return rt::string_width(t);
  }
  // The window point of content point (cx, cy) with no scrolling.
  static double px(double cx) { return kX + 4 + cx; }
  static double py(double cy) { return kY + 3 + cy; }
  // Takes two frames, one for the press and one for the release, so a drag begun by the press has
  // ended on return.
  void click(double x, double y) {
    move(x, y);
    down();
    frames();
    up();
    frames();
  }
  // Only the calls that drew into the text surface. Their coordinates are relative to the text
  // area, not to the window.
  std::vector<rt::gfx::DrawCall> in_box(const std::string& name) { return drawn_into(name, dlg().addTextTextSurf); }
  double boxH = 74, H = 0;
};

TEST_F(TextBoxViewTest, ClicksPlaceTheCaret) {
  // Two lines must fit the area, 74 - 6 = 68 high, without scrolling, since px and py assume a
  // scroll of 0.
  ASSERT_LT(2 * H, 60);
  const std::string text = "abc\ndef";
  // "def" starts at index 4, after three letters and the break. Clicks below or left of the text
  // go to the nearest line and its nearest end, and the exact middle of b still counts as its left
  // half.
  const struct {
    const char* what;
    double x, y, caret;
  } cases[] = {
      {"below the last line", px(1), py(H * 2.5), 4},
      {"right of a line", px(w("abc") + 30), py(H / 2), 3},
      {"left of the text", kX + 1, py(H * 1.5), 4},
      {"left half of b", px(w("a") + w("b") / 2), py(H / 2), 1},
      {"right half of b", px(w("a") + w("b") / 2 + 1), py(H / 2), 2},
  };
  for (const auto& k : cases) {
    start(text, 0, 0);
    // Far in the past, so that clicks following each other this quickly are not paired into a
    // double click.
    dlg().boxes.textBoxLastClickTime = -1000;
    click(k.x, k.y);
    EXPECT_EQ(dlg().addTextCaret, k.caret) << k.what;
    EXPECT_EQ(dlg().addTextAnchor, k.caret) << k.what;
  }
  // An empty text: anywhere is 0.
  start("", 0, 0);
  dlg().boxes.textBoxLastClickTime = -1000;
  click(px(150), py(40));
  EXPECT_EQ(dlg().addTextCaret, 0);
}

TEST_F(TextBoxViewTest, ShiftClickExtendsAndAPlainClickStartsADrag) {
  const double between = px(w("abc de"));
  start("abc def", 1, 1);
  rt::headless::key_down(kShift);
  click(between, py(2));
  rt::headless::key_up(kShift);
  // With Shift held the anchor stays at 1 and only the caret goes to the click, which selects
  // indexes 1 to 6.
  EXPECT_EQ(dlg().addTextAnchor, 1);
  EXPECT_EQ(dlg().addTextCaret, 6);

  start("abc def", 1, 1);
  dlg().boxes.textBoxLastClickTime = -1000;
  move(between, py(2));
  down();
  frames();
  EXPECT_EQ(dlg().addTextAnchor, 6);
  EXPECT_EQ(dlg().addTextCaret, 6);
  EXPECT_TRUE(dlg().addTextDragging);
  // Dragged out past the end and below the box: clamped to the text's end.
  move(kX + kW + 80, kY + 200);
  frames();
  EXPECT_EQ(dlg().addTextCaret, 7);
  EXPECT_EQ(dlg().addTextAnchor, 6);
  // Left of and above the box: the start of the first line.
  move(kX - 50, kY - 50);
  frames();
  EXPECT_EQ(dlg().addTextCaret, 0);
  up();
  frames();
  EXPECT_FALSE(dlg().addTextDragging);
  // The pointer moves over the text with the button up, and the caret must stay at 0, where the
  // drag left it.
  move(px(w("abc d")), py(2));
  frames();
  EXPECT_EQ(dlg().addTextCaret, 0);
}

TEST_F(TextBoxViewTest, DoubleClickSelectsTheWordUnder300Ms) {
  // One pixel left of the middle of e: a single click there gives 5, between d and e, while a
  // double click selects the word from 4 to 7, so the two outcomes cannot be confused.
  const double onE = px(w("abc d") + w("e") / 2 - 1);
  start("abc def", 0, 0);
  // Poses as a first click 200 ms ago, so the single click below completes the pair.
  dlg().boxes.textBoxLastClickTime = static_cast<double>(rt::current_time()) - 200;
  click(onE, py(2));
  EXPECT_EQ(dlg().addTextAnchor, 4);
  EXPECT_EQ(dlg().addTextCaret, 7);
  EXPECT_FALSE(dlg().addTextDragging);
  // The double click resets the time, so a third click cannot pair with the second.
  EXPECT_EQ(dlg().boxes.textBoxLastClickTime, -1000);
  // A third quick click is a single click again.
  move(onE, py(2));
  down();
  frames();
  EXPECT_EQ(dlg().addTextAnchor, 5);
  EXPECT_EQ(dlg().addTextCaret, 5);
  EXPECT_TRUE(dlg().addTextDragging);
  up();
  frames();
  // 300 ms apart: two single clicks.
  dlg().boxes.textBoxLastClickTime = static_cast<double>(rt::current_time()) - 300;
  click(onE, py(2));
  EXPECT_EQ(dlg().addTextAnchor, 5);
  EXPECT_EQ(dlg().addTextCaret, 5);
}

TEST_F(TextBoxViewTest, ThePointerOverTheTopPanelOrLeftPaneIsIgnored) {
  for (int region : {0, 2}) {
    start("abc def", 2, 2);
    program().cursorInWindow = region;
    // Reset first, so a text beam left from the previous round is not mistaken for one set in this
    // one.
    rt::window_set_cursor(0);
    click(px(w("abc de")), py(2));
    EXPECT_EQ(dlg().addTextCaret, 2) << region;
    EXPECT_EQ(dlg().addTextAnchor, 2) << region;
    EXPECT_FALSE(dlg().addTextDragging) << region;
    EXPECT_EQ(rt::window_get_cursor(), 0) << region;
  }
  // With region 1 the same box reacts again, which shows that the region was what held the pointer
  // off above.
  program().cursorInWindow = 1;
  move(px(10), py(2));
  frames();
  EXPECT_EQ(rt::window_get_cursor(), -4);  // the text beam
}

TEST_F(TextBoxViewTest, SelectionBlocks) {
  // The right edge is inclusive, hence the - 1. A line whose break is selected runs 4 pixels past
  // its text, so an empty line still shows a block from 0 to 3. A selection ending before the
  // break gets neither the extra pixels nor a block on the next line.
  const struct {
    const char* what;
    std::string text;
    double anchor, caret;
    std::vector<std::array<double, 2>> spans;  // x1, x2 - 1 per block, line by line
    std::vector<double> tops;
  } cases[] = {
      {"across the break", "ab\ncd", 1, 4, {{w("a"), w("ab") + 4 - 1}, {0, w("c") - 1}}, {0, H}},
      {"an empty line", "ab\n\ncd", 2, 5, {{w("ab"), w("ab") + 3}, {0, 3}, {0, w("c") - 1}}, {0, H, 2 * H}},
      {"ends at a line's end", "ab\ncd", 0, 2, {{0, w("ab") - 1}}, {0}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    start(k.text, k.anchor, k.caret);
    frames();
    const auto blocks = in_box("draw_rectangle_colour");
    // Stops the test on a different count, since the loop indexes spans and tops by block.
    ASSERT_EQ(blocks.size(), k.spans.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(blocks[i].args[0], k.spans[i][0]);
      EXPECT_EQ(blocks[i].args[2], k.spans[i][1]);
      EXPECT_EQ(blocks[i].args[1], k.tops[i]);
      EXPECT_EQ(blocks[i].args[3], k.tops[i] + H - 1);
    }
    EXPECT_TRUE(in_box("draw_line_colour").empty()) << "no caret with a selection";
  }
}

TEST_F(TextBoxViewTest, ScrollingKeepsTheCaretInView) {
  // One long line: the caret stays 2 pixels inside the right edge.
  const std::string longLine(80, 'w');
  start(longLine, 80, 80);
  frames();
  // The text's full width less the visible kW - 8, plus the 2 pixels kept free to the right of the
  // caret.
  EXPECT_EQ(dlg().addTextScrollX, w(longLine) - (kW - 8) + 2);
  start(longLine, 0, 0);
  frames();
  EXPECT_EQ(dlg().addTextScrollX, 0);

  // Four lines in an area 12 pixels lower than them: line 3 scrolls by 12.
  boxH = 4 * H - 12 + 6;
  // Index 7 is the end of "d". The bottom of that line is at 4 * H and the area is 4 * H - 12
  // high, so 12 pixels are missing.
  start("a\nb\nc\nd", 7, 7);
  frames();
  EXPECT_EQ(dlg().addTextScrollY, 12);
  start("a\nb\nc\nd", 0, 0);
  frames();
  EXPECT_EQ(dlg().addTextScrollY, 0);

  // An area lower than a line shows the top of the caret's line.
  boxH = 6 + H / 2;
  start("a\nb\nc", 4, 4);
  frames();
  EXPECT_EQ(dlg().addTextScrollY, 2 * H);
  // The surface follows the area's size.
  EXPECT_EQ(rt::surface_get_height(dlg().addTextTextSurf), static_cast<int>(H / 2));
}

TEST_F(TextBoxViewTest, ALostSurfaceIsMadeAgainAndDrawnTheSame) {
  start("ab", 0, 2);
  frames();
  const auto before = in_box("draw_text_colour");
  ASSERT_TRUE(rt::surface_exists(dlg().addTextTextSurf));
  rt::gfx::lose_all_surfaces();
  frames();
  ASSERT_TRUE(rt::surface_exists(dlg().addTextTextSurf));
  EXPECT_EQ(rt::surface_get_width(dlg().addTextTextSurf), kW - 8);
  const auto after = in_box("draw_text_colour");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[0].text, "ab");
  // The selection of "ab" is still one block, so the new surface gets the highlight as well as the
  // text.
  EXPECT_EQ(in_box("draw_rectangle_colour").size(), 1u);
}

TEST_F(TextBoxViewTest, BlinkPhasesLast31CallsAnd30AfterAKey) {
  start("ab", 1, 1);
  std::vector<bool> shown;
  // Three phases of 31 calls: shown, hidden, shown. The next call would hide the caret, so a caret
  // seen after the key below is due to the key.
  for (int i = 0; i < 93; ++i) {
    frames();
    shown.push_back(!in_box("draw_line_colour").empty());
  }
  // Turns the frames into the lengths of equal runs: true, true, false becomes 2, 1.
  const auto run_lengths = [](const std::vector<bool>& v) {
    std::vector<int> out;
    for (size_t i = 0; i < v.size(); ++i)
      if (i == 0 || v[i] != v[i - 1])
        out.push_back(1);
      else
        ++out.back();
    return out;
  };
  EXPECT_EQ(shown.front(), true);
  EXPECT_EQ(run_lengths(shown), (std::vector<int>{31, 31, 31}));
  rt::headless::key_down(39);
  shown.clear();
  for (int i = 0; i < 32; ++i) {
    frames();
    // Released after its first frame, so a single key press restarts the blink. That same call
    // already counts down once, which leaves 30 shown frames instead of 31.
    if (i == 0) rt::headless::key_up(39);
    shown.push_back(!in_box("draw_line_colour").empty());
  }
  EXPECT_EQ(run_lengths(shown).front(), 30);
}

}  // namespace
}  // namespace tavrin::test
