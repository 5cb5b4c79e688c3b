// The custom cursor: system cursors, pictures at the pointer, the countdown,
// and the toolbar-button query.
#include "lib/program_state.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/window.hpp"
#include "ui/button.hpp"
#include "ui/cursor.hpp"
#include "ui_fixture.hpp"

namespace tavrin::test {
namespace {

class CursorTest : public UiTest {
 protected:
  // The base set-up runs first, then the game data is loaded, because the tests look sprites up by
  // name. Tab 0 is made current to match the slot 0 state they fill in.
  void SetUp() override {
    UiTest::SetUp();
    rt::gfx::load_game_data(TAVRIN_BIN_DIR);
    c->projectState.tabIndex = 0;
  }
};

TEST_F(CursorTest, TypesSetTheSystemCursorAndStartTheCountdown) {
  struct Case {
    int type, want_cursor;
    double want_timer;
  } cases[] = {
      {0, rt::cr_default, -1}, {17, rt::cr_drag, 5}, {19, rt::cr_beam, 5}, {2, rt::cr_none, 5},
      {14, rt::cr_none, 5},    {16, rt::cr_none, 5}, {18, rt::cr_none, 5},
  };
  for (const Case& k : cases) {
    program().cursorTimer = -1;
    // The 123 is a marker that differs from the expected cursors, so a call that sets nothing is
    // noticed.
    rt::window_set_cursor(123);
    change_cursor(k.type);
    EXPECT_EQ(rt::window_get_cursor(), k.want_cursor) << k.type;
    EXPECT_EQ(program().cursorTimer, k.want_timer) << k.type;
  }
  // Numbers without a cursor of their own, 15 among them, must change neither the cursor nor a
  // running countdown.
  for (int ignored : {15, 20, -1, 1000}) {
    program().cursorTimer = 3;
    rt::window_set_cursor(123);
    change_cursor(ignored);
    EXPECT_EQ(rt::window_get_cursor(), 123) << ignored;
    EXPECT_EQ(program().cursorTimer, 3) << ignored;
  }
  program().cursorTimer = 3;
  change_cursor(0);  // the arrow at once, the countdown runs on
  EXPECT_EQ(rt::window_get_cursor(), rt::cr_default);
  EXPECT_EQ(program().cursorTimer, 3);
}

// The request hides the system cursor (-1) and sets the countdown to 5. Five passes leave it
// hidden, the sixth brings back the arrow (0) and the seventh finds nothing more to do.
TEST_F(CursorTest, CountdownRestoresTheArrowFivePassesAfterTheLastRequest) {
  change_cursor(7);
  std::vector<int> cursors;
  for (int i = 0; i < 7; ++i) {
    c->draw();
    cursors.push_back(rt::window_get_cursor());
  }
  EXPECT_EQ(cursors, (std::vector<int>{-1, -1, -1, -1, -1, 0, 0}));
  EXPECT_EQ(program().cursorTimer, -1);
}

TEST_F(CursorTest, PicturesAtThePointer) {
  // These values are chosen to be recognisable in the recorded draws: the centroid colour tints
  // type 1, the 0.4 is the alpha of type 6, the -1 mirrors type 13, the 0.3 is the alpha of type
  // 16 and the hand frame shows in type 5.
  ImageTab& t = c->image[0];
  t.imageAddedCentroidColor = 0x3366CC;
  t.imagePencilEraserImageIndex = 1, t.imagePencilEraserModeAlpha = 0.4;
  t.imageFlipXCornerArrows = -1;
  c->build[0].buildSearchStitchesAlpha = 0.3;
  program().cursorHandFrame = 1;
  struct Case {
    int type;
    std::vector<std::pair<std::string, std::vector<double>>> want;  // sprite, {frame, xscale, rot, colour, alpha}
  } cases[] = {
      {1, {{"spr_cursor_palette_picker", {1, 1, 0, 0x3366CC, 1}}, {"spr_cursor_palette_picker", {0, 1, 0, 0xFFFFFF, 1}}}},
      {5, {{"spr_cursor_hand", {1, 1, 0, 0xFFFFFF, 1}}}},
      {6, {{"spr_cursor_pencil_eraser", {1, 1, 0, 0xFFFFFF, 0.4}}}},
      {9, {{"spr_cursor_resize", {0, 1, 0, 0xFFFFFF, 1}}}},
      {10, {{"spr_cursor_resize", {0, 1, 90, 0xFFFFFF, 1}}}},
      {13, {{"spr_cursor_corner_arrows", {0, -1, 0, 0xFFFFFF, 1}}}},
      {16, {{"spr_cursor_search", {0, 1, 0, 0xFFFFFF, 0.3}}}},
      {17, {}},
      {19, {}},
      {0, {}},
  };
  for (const Case& k : cases) {
    // The recorder collects draws until it is cleared, so without this a case would also count the
    // pictures of the ones before.
    rt::gfx::recorder_clear();
    // The search picture belongs to build tabs, the others to the image tab.
    if (k.type == 16)
      change_cursor(k.type, c->build[0]);
    else
      change_cursor(k.type, t);
    const auto d = drawn("draw_sprite_ext");
    ASSERT_EQ(d.size(), k.want.size()) << k.type;
    for (std::size_t i = 0; i < d.size(); ++i) {
      EXPECT_EQ(d[i].args[0], rt::sprite_find(k.want[i].first).id) << k.type;
      const auto& a = d[i].args;  // sprite, frame, x, y, xscale, yscale, rot, colour, alpha
      EXPECT_EQ((std::vector<double>{a[1], a[4], a[6], a[7], a[8]}), k.want[i].second) << k.type;
      // The vertical scale stays 1 even where the horizontal one is -1: the picture is mirrored,
      // not turned round.
      EXPECT_EQ(a[5], 1);
    }
  }
  // Every type with a picture has one in the game data.
  for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18}) {
    rt::gfx::recorder_clear();
    change_cursor(type, t);
    EXPECT_FALSE(drawn("draw_sprite_ext").empty()) << type;
  }
}

TEST_F(CursorTest, ButtonQueryReadsTheFirstButtonWithTheId) {
  EXPECT_FALSE(check_associated_button_image_alpha(ButtonId::ChangeView));
  auto add = [](ButtonId id, double alpha) {
    o_button* b = rt::instance_create_depth<o_button>(0, 0, 0);
    b->ID = id_value(id), b->imageAlpha = alpha;
  };
  // Two buttons share this id and the faint one is created first. The query stops at it and
  // answers false, although the second has full alpha. An id without a button, such as Redo, also
  // gives false.
  add(ButtonId::ChangeView, 0.25);
  add(ButtonId::ChangeView, 1);
  add(ButtonId::Undo, 1);
  EXPECT_FALSE(check_associated_button_image_alpha(ButtonId::ChangeView));
  EXPECT_TRUE(check_associated_button_image_alpha(ButtonId::Undo));
  EXPECT_FALSE(check_associated_button_image_alpha(ButtonId::Redo));
}

}  // namespace
}  // namespace tavrin::test
