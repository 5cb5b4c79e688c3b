// The top information bar: its texts, the collapsed row's fitting, the
// dimmed texts and the per-tab collapse button.
#include "build/tab/top_bar.hpp"
#include "dialogs/message_box.hpp"
#include "image/tab/art.hpp"
#include "rt/gfx_sprite.hpp"
#include "tab_fixture.hpp"

using namespace tavrin;

// Checks the information bar at two levels. The text and layout helpers are called directly, with
// a made-up character width so that the sums are exact; the drawn bar is checked by setting state,
// running a frame of view 0 and reading back the recorded draw calls. Clicks take two frames, one
// for the press and one for the release, because the button acts on the release. The state has to
// be set before the frame that is meant to show it.
TEST(BuildTopBarTexts, RowsAndCollapsedFitting) {
  const auto rows = build_info_rows(120, 80, 25, 1234, 9800);
  EXPECT_EQ(rows[0], "Canvas Size: 120 x 80");
  EXPECT_EQ(rows[1], "Number of Colors: 25");
  EXPECT_EQ(rows[2], "Completed: 1,234 / 9,800");
  EXPECT_EQ(build_progress_text(1234567, 2000000), "1234,567 / 2000,000");  // one comma only

  // Ten pixels a character: the long row is 21 + 20 + 24 characters plus
  // four gaps of 20, the short one 8 + 9 + 18 plus the gaps.
  const auto width = [](const std::string& s) { return 10.0 * static_cast<double>(s.size()); };
  struct Case {
    double limit;
    std::vector<std::string> labels;
  };
  // The long row needs 650 + 80 = 730, so 2000 holds it. The short one needs 350 + 80 = 430, which
  // fits 500 but not 400, and then the row is empty rather than cut.
  for (const Case& k : {Case{2000, {"Canvas Size: 120 x 80", "Number of Colors: 25", "Completed: 1,234 / 9,800"}},
                        Case{500, {"120 x 80", "25 colors", "1,234 / 9,800 done"}}, Case{400, {}}}) {
    const auto row = build_collapsed_row(120, 80, 25, 1234, 9800, k.limit, width);
    ASSERT_EQ(row.size(), k.labels.size()) << k.limit;
    for (size_t i = 0; i < row.size(); ++i) EXPECT_EQ(row[i].text, k.labels[i]) << k.limit;
    // The empty row has no items to index. For the long row the second label starts at 5 + 210 +
    // 40 = 255.
    if (row.size() == 3) {
      EXPECT_EQ(row[0].x, 5);
      EXPECT_EQ(row[1].x, 5 + width(k.labels[0]) + 40);  // label, gap, separator, gap
    }
  }
}

class BuildTopBar : public BuildTabTest {};

TEST_F(BuildTopBar, ExpandedTextsDimmedUnderADialog) {
  small_chart();
  tab().buildProgress = 1234;
  tab().buildTotalStitches = 9800;
  frame({0});
  EXPECT_TRUE(has_text("Canvas Size: 40 x 30", 0));
  EXPECT_TRUE(has_text("Completed: 1,234 / 9,800", 0));
  EXPECT_TRUE(has_text("Build Pattern", 0));
  for (const auto& d : drawn("draw_text_colour", 0)) EXPECT_EQ(d.alpha, 1) << d.text;

  control.ui.toggleFadeToBlack = true;
  frame({0});
  for (const auto& d : drawn("draw_text_colour", 0)) {
    // The title is exempt from the fade; the other texts drop to a quarter of their opacity.
    const bool title = d.text == "Build Pattern";
    EXPECT_EQ(d.args.back(), title ? 1 : 0.25) << d.text;
  }
}

TEST_F(BuildTopBar, CollapseButtonIsPerTabAndHiddenUnderAPrompt) {
  small_chart();
  const rt::Sprite s = rt::sprite_find(kCollapseButtonSprite);
  tavrin::program().cursorInWindow = 0;
  move(174 + 3, 6 + 3);
  const auto sprite_calls = [&] {
    size_t n = 0;
    for (const auto& d : drawn("draw_sprite_ext", 0))
      if (static_cast<int64_t>(d.args[0]) == s.id) ++n;
    return n;
  };
  control.dialogs.toggleAsyncDialogue = true;
  rt::headless::mouse_down(1);
  frame({0});
  rt::headless::mouse_up(1);
  frame({0});
  EXPECT_EQ(sprite_calls(), 0u);
  EXPECT_FALSE(control.ui[0].collapseTopPanel);

  // The same click again with just the prompt flag cleared, so the flip below can be put down to
  // the prompt.
  control.dialogs.toggleAsyncDialogue = false;
  rt::headless::mouse_down(1);
  frame({0});
  rt::headless::mouse_up(1);
  frame({0});
  EXPECT_TRUE(control.ui[0].collapseTopPanel);
  EXPECT_FALSE(control.ui[1].collapseTopPanel);
  frame({0});
  EXPECT_TRUE(control.ui[0].collapseTopPanel);  // one flip per release

  tavrin::program().cursorInWindow = 1;  // a release belonging to another view
  rt::headless::mouse_down(1);
  frame({0});
  rt::headless::mouse_up(1);
  frame({0});
  EXPECT_TRUE(control.ui[0].collapseTopPanel);
}
