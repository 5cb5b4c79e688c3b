// The tool palette, headless: scripted pointer, the draw recorder and the
// counted tool setters.
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/edit/image_tools.hpp"
#include "image/tool_palette.hpp"
#include "image/tools.hpp"
#include "image_fixture.hpp"
#include "lib/program_state.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/headless.hpp"

using namespace tavrin;

class ToolPalette : public ImageTabTest {
 protected:
  void SetUp() override {
    ImageTabTest::SetUp();
    ASSERT_TRUE(rt::gfx::load_game_data(std::string(TAVRIN_BIN_DIR) + "/"));
    program().cursorInWindow = 1;
    tab().imageMainStitchWidth = tab().imageMainStitchHeight = 40;
    rt::gfx::recorder_set_enabled(true);
  }
  void TearDown() override {
    rt::gfx::recorder_set_enabled(false);
    ImageTabTest::TearDown();
  }
  // The pointer at a room point of the work area (view 1's port starts at
  // window y 40).
  void point_at(double x, double y) {
    rt::headless::mouse_move(x, y + 40);
    step();
  }
  // Sprite calls recorded: [frame, x, y, alpha].
  std::vector<std::array<double, 4>> sprites() {
    std::vector<std::array<double, 4>> out;
    for (const auto& call : rt::gfx::recorder_calls())
      if (call.name == "draw_sprite_ext") out.push_back({call.args[1], call.args[2], call.args[3], call.args[8]});
    return out;
  }
  std::array<PaintButtonResult, kPaletteButtons> palette(bool clicked = false, int scheme = 1) {
    rt::gfx::recorder_clear();
    std::array<std::string, kPaletteButtons> tips;
    for (size_t i = 0; i < tips.size(); ++i) tips[i] = "tip " + std::to_string(i);
    return image_draw_tool_palette(active_image_records(control), 800, 0, scheme, clicked, tips);
  }
};

TEST_F(ToolPalette, FramesFollowTheSchemeAndTheShapeModes) {
  point_at(0, 0);
  tab().imageToolTypeRectangleMode = ShapeFill::Filled;
  palette(false, 1);
  const auto drawn = sprites();
  // The pencil first at (816, 31) with frame 7; the rectangle third, frame 31.
  EXPECT_EQ(drawn[0][0], 7);
  EXPECT_EQ(drawn[0][1], 816);
  EXPECT_EQ(drawn[0][2], 31);
  bool rectangle = false;
  for (const auto& d : drawn) rectangle |= d[0] == 31 && d[1] == 816 && d[2] == 65;
  EXPECT_TRUE(rectangle);
  // The active tool (the pencil) carries the highlight at a quarter alpha.
  EXPECT_EQ(drawn[1][0], 38);
  EXPECT_DOUBLE_EQ(drawn[1][3], 0.25);
}

TEST_F(ToolPalette, TooltipFromThe21stFrameOfRestingAndAgainAfterAClick) {
  point_at(850 + 5, 31 + 5);  // the line button
  for (int f = 1; f <= 20; ++f) {
    const auto r = palette();
    EXPECT_TRUE(r[1].hovered);
    EXPECT_EQ(r[1].text, "") << f;
  }
  EXPECT_EQ(palette()[1].text, "tip 1");
  EXPECT_EQ(palette(true)[1].text, "");  // a click restarts the countdown: 20 frames again
  for (int f = 0; f < 19; ++f) EXPECT_EQ(palette()[1].text, "") << f;
  EXPECT_EQ(palette()[1].text, "tip 1");
}

TEST_F(ToolPalette, LargeChartDimsEveryButtonAndIgnoresClicks) {
  tab().imageMainStitchWidth = 600;
  tab().imageMainStitchHeight = 400;
  point_at(816 + 5, 65 + 5);  // the rectangle button
  const auto r = palette(true);
  EXPECT_FALSE(r[2].hovered);
  EXPECT_EQ(tab().imageToolTypeIndex, kToolPencil);
  const auto drawn = sprites();
  ASSERT_EQ(drawn.size(), 14u);  // no highlight at all
  for (const auto& d : drawn) EXPECT_DOUBLE_EQ(d[3], 0.5);
}

TEST_F(ToolPalette, ClicksSelectThroughTheSettersAndTextKeepsTheTool) {
  point_at(816 + 5, 65 + 5);
  palette(true);
  EXPECT_EQ(tab().imageToolTypeIndex, kToolRectangle);
  EXPECT_EQ(tab().imagePrevToolTypeIndex, kToolPencil);

  // Add Text reports its choice; the toolbar's caller opens the dialog
  // (ToolbarTest.AddTextButtonOpensItsDialogAndKeepsTheTool).
  point_at(816 + 5, 201 + 5);
  const auto chosen = palette(true);
  EXPECT_TRUE(chosen[10].chosen);
  EXPECT_FALSE(chosen[2].chosen);
  EXPECT_EQ(message_box_current(), nullptr);
  EXPECT_EQ(tab().imageToolTypeIndex, kToolRectangle);
  point_at(0, 0);
  palette();
  for (const auto& d : sprites()) {
    if (d[1] == 816 && d[2] == 201) {
      EXPECT_NE(d[0], 38);  // never highlighted as the tool
    }
  }
}

TEST_F(ToolPalette, PointerOutsideTheWindowHoversNothing) {
  program().cursorInWindow = 0;
  point_at(850 + 5, 31 + 5);
  EXPECT_FALSE(palette()[1].hovered);
}
