// The click effects and the text helpers.
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "ui/effects.hpp"
#include "ui/text_helpers.hpp"
#include "widgets_fixture.hpp"

namespace tavrin::test {
namespace {

// A link and a vertical text drawn in the top panel's pass.
struct Link : rt::Instance {
  static constexpr const char* object_name = "test_link";
  void on_draw() override {
    // The draw event runs once for each view, so without this check the link would be drawn and
    // tested for clicks in the other views too.
    if (rt::view_current() == kViewTopPanel)
      draw_text_url(100, 40, "Store page", "https://example.org/", rt::Colour(0x123456));
  }
};
struct Vert : rt::Instance {
  static constexpr const char* object_name = "test_vert";
  std::string text;
  void on_draw() override {
    if (rt::view_current() == kViewTopPanel) draw_text_vert(10, 20, text, 2, rt::Colour(0), 1);
  }
};

using EffectsTest = WidgetTest;

// In frame k the radius is 5 * (k - 1) and the alpha 1 - (k - 1) / 16. Frame 1 is a dot at full
// strength; frame 17 reaches radius 80 at alpha 0, and after it the ring is gone.
TEST_F(EffectsTest, RingGrowsAndFadesOverSeventeenFrames) {
  auto* ring = rt::instance_create_depth<o_circleBlast>(50, 60, 0);
  EXPECT_EQ(ring->depth, kBlastDepth);
  // The id is kept because the ring destroys itself, after which the pointer must not be used.
  const rt::InstanceId id = ring->id();
  // A foreign alpha is set beforehand to show that the ring neither takes it over nor leaves its
  // own behind: it is 1 after each frame.
  rt::draw_set_alpha(0.3);
  for (int k = 1; k <= 17; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(rt::instance_exists(id));
    frames();
    const double r = 5.0 * (k - 1), a = 1 - (k - 1) / 16.0;
    std::vector<double> radii;
    for (const auto& d : drawn("draw_circle_colour")) {
      radii.push_back(d.args[2]);
      EXPECT_DOUBLE_EQ(d.alpha, a);
      EXPECT_EQ(d.view, kViewWorkArea);
    }
    std::vector<double> want;
    // The ring is three circles one pixel apart, and negative radii are skipped: frame 1 draws
    // only 0, frame 2 draws 3, 4 and 5.
    for (double w : {r - 2, r - 1, r})
      if (w >= 0) want.push_back(w);
    EXPECT_EQ(radii, want);
    EXPECT_EQ(rt::draw_get_alpha(), 1);
  }
  EXPECT_FALSE(rt::instance_exists(id));
}

TEST_F(EffectsTest, RectangleBlastGrowsToScaleTwo) {
  auto* blast = rt::instance_create_depth<o_rectangleBlast>(50, 60, -10);
  const rt::InstanceId id = blast->id();
  for (int k = 1; k <= 17; ++k) {
    frames();
    const auto d = drawn("draw_sprite_ext");
    ASSERT_EQ(d.size(), 1u);
    // The scale grows by an eighth per frame, from 0 in frame 1 to 0.125 * 16 = 2 in frame 17.
    EXPECT_DOUBLE_EQ(d[0].args[4], 0.125 * (k - 1));
  }
  EXPECT_FALSE(rt::instance_exists(id));
}

TEST_F(EffectsTest, LinkOpensOncePerPressAndTurnsBlueUnderThePointer) {
  // The counter is static because the opener lambda captures nothing and could not reach an
  // ordinary local variable.
  static int opened;
  opened = 0;  // a repeated run starts again from none
  set_url_opener([](const std::string& url) {
    opened += url == "https://example.org/" ? 1 : 0;
    return true;
  });
  rt::instance_create_depth<Link>(0, 0, 0);
  const double w = rt::string_width("Store page"), h = rt::string_height("Store page");
  auto colour = [] { return drawn("draw_text_colour").at(0).args[2]; };
  // Five pixels to the right of the text box, so the link keeps the colour it was given.
  move(100 + w + 5, 40);
  frames();
  EXPECT_EQ(colour(), 0x123456);
  const auto line = drawn("draw_line_colour").at(0);
  EXPECT_EQ(line.args[1], 40 + h - 1);
  move(100 + w, 40 + h);  // the box's corner counts
  rt::headless::mouse_down(1);
  frames();
  // Colours are stored with blue in the highest byte, so this is blue and not red.
  EXPECT_EQ(colour(), 0xFF0000);
  frames(5);  // held: not again
  rt::headless::mouse_up(1);
  frames();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(program().cursorTimer, 5);
  // The opener is set for the whole program, so it is taken out again before other tests run.
  set_url_opener(nullptr);
}

TEST_F(EffectsTest, HoverFramesAreTheLastTwo) {
  const rt::Sprite s = rt::sprite_find(kButtonSprite);
  const int n = rt::sprite_get_number(s);
  for (double scheme : {0.0, 1.0}) {
    // The last frame answers for a false flag and the one before it for a true flag, in both
    // schemes.
    EXPECT_EQ(get_button_last_image_index(s, false, scheme), n - 1);
    EXPECT_EQ(get_button_last_image_index(s, true, scheme), n - 2);
  }
}

TEST_F(EffectsTest, VerticalTextStandsOneCharacterPerLine) {
  auto* v = rt::instance_create_depth<Vert>(0, 0, 0);
  frames();
  EXPECT_TRUE(drawn("draw_text_colour").empty());
  v->text = "Aé";
  frames();
  // Lines are set three pixels closer than the text height. The first character already stands one
  // line below the start: 20 plus the offset of 2 plus one line.
  const double line = rt::string_height("Aé") - 3;
  const auto d = drawn("draw_text_colour");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].text, "A");
  EXPECT_EQ(d[0].args[1], 20 + 2 + line);
  // The é takes two bytes in UTF-8 but must come out as one character on one line; splitting by
  // bytes would give three draws.
  EXPECT_EQ(d[1].text, "é");
  EXPECT_EQ(d[1].args[1], 20 + 2 + 2 * line);
}

}  // namespace
}  // namespace tavrin::test
