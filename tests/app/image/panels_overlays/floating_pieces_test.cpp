// The floating pieces at the zoom: a piece drawn from the picture kept since
// an earlier frame shows exactly what drawing it scaled gives, over any
// background, at any whole-pixel place, partly outside the view; a new piece
// is drawn anew; the pictures go once no floating selection is shown.
#include <random>
#include <vector>

#include "../tab/tab_fixture.hpp"
#include "pixels_of.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/selection/overlays.hpp"
#include "rt/gfx_draw.hpp"

using namespace tavrin;

namespace {

// A picture of any colours and alphas, a third of it transparent.
rt::Surface piece(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  rt::Surface s = rt::surface_create(w, h);
  auto* px = reinterpret_cast<uint32_t*>(rt::surface_pixels(s).data);
  for (int64_t i = 0; i < int64_t{w} * h; ++i) px[i] = rng() % 3 == 0 ? 0 : rng();
  return s;
}

std::vector<uint32_t> screen() { return pixels_of(rt::application_surface); }

// A background of varied colours, so that blending shows.
void background() {
  rt::SurfacePixels p = rt::surface_pixels(rt::application_surface);
  auto* px = reinterpret_cast<uint32_t*>(p.data);
  for (int64_t i = 0; i < int64_t{p.width} * p.height; ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u);
}

// The screen after drawing into view 1 over the background.
template <class Draw>
std::vector<uint32_t> shown(Draw draw) {
  background();
  rt::gfx::begin_view_pass(1);
  draw();
  rt::gfx::end_pass();
  return screen();
}

std::vector<uint32_t> drawn_scaled(rt::Surface s, double x, double y, double scale) {
  return shown([&] {
    if (scale < 2) rt::gpu_set_texfilter(true);
    rt::draw_surface_ext(s, x, y, scale, scale, 0, rt::c_white, 1);
    rt::gpu_set_texfilter(false);
  });
}

std::vector<uint32_t> drawn_piece(int i, rt::Surface s, double x, double y, double scale) {
  return shown([&] { overlay_draw_piece(i, s, x, y, scale); });
}

}  // namespace

class FloatingPieces : public TabTest {
 protected:
  void SetUp() override {
    TabTest::SetUp();
    rt::gfx::application_surface_fit(1200, 640);
  }
  // The quarter and back pieces of a 37 x 23 selection at the scales of the
  // zooms 1, 2, 1/2, 1/4 (kept) and 3/4, 0.3 (not kept); placed inside view 1,
  // across its top-left corner and (not kept) between pixels. Each is drawn three times: the first
  // makes the picture, the others use it.
  void every_place_and_scale(uint32_t seed) {
    struct Case {
      int piece, w, h;
      double scale, x, y;
    };
    const Case cases[] = {
        {1, 74, 46, 2, 311, 131},   {2, 296, 184, 0.5, 311, 131},  {1, 74, 46, 4, 290, 100},
        {2, 296, 184, 1, 305, 140}, {2, 296, 184, 0.25, 290, 100}, {2, 296, 184, 0.125, 401, 203},
        {1, 74, 46, 1.5, 311, 131}, {2, 296, 184, 0.375, 290, 100}, {2, 296, 184, 0.15, 320, 150},
        {0, 37, 23, 4, 333, 177},   {0, 37, 23, 8, 299, 123},   {2, 296, 184, 0.5, 311.5, 131.25},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << "piece " << k.piece << " scale " << k.scale << " at " << k.x << ", "
                                      << k.y);
      const rt::Surface s = piece(k.w, k.h, seed++);
      const std::vector<uint32_t> want = drawn_scaled(s, k.x, k.y, k.scale);
      for (int f = 0; f < 3; ++f) EXPECT_TRUE(drawn_piece(k.piece, s, k.x, k.y, k.scale) == want) << f;
      // Moved by whole pixels: the same picture at the new place.
      EXPECT_TRUE(drawn_piece(k.piece, s, k.x + 7, k.y + 3, k.scale) == drawn_scaled(s, k.x + 7, k.y + 3, k.scale));
      // A new piece of the same size (a flip, a paste) is drawn anew.
      const rt::Surface other = piece(k.w, k.h, seed++);
      EXPECT_TRUE(drawn_piece(k.piece, other, k.x, k.y, k.scale) == drawn_scaled(other, k.x, k.y, k.scale));
      rt::surface_free(s);
      rt::surface_free(other);
    }
  }
};

TEST_F(FloatingPieces, AKeptPictureShowsWhatDrawingThePieceScaledShows) { every_place_and_scale(1); }

TEST_F(FloatingPieces, PicturesGoWhenNoFloatingSelectionIsShown) {
  const rt::Surface s = piece(296, 184, 5);
  const int64_t before = rt::surface_count();
  drawn_piece(2, s, 311, 131, 0.5);
  EXPECT_EQ(rt::surface_count(), before + 1);
  FrameInput in;
  in.panelOpen = true;
  image_canvas_selection_overlays(active_image_records(control), in);
  EXPECT_EQ(rt::surface_count(), before);
  drawn_piece(2, s, 311, 131, 0.5);
  in.panelOpen = false;
  tab().imageSelectState = SelectState::Empty;
  image_canvas_selection_overlays(active_image_records(control), in);
  EXPECT_EQ(rt::surface_count(), before);
}

// A runtime reset numbers surfaces from the start again. A kept picture is
// left behind, the runtime is started afresh, and the same piece number and a
// surface of the picture's number and size are made before drawing: that
// surface is not the picture. One test, so that a shard never runs the second
// half alone.
TEST_F(FloatingPieces, APictureOfAnEarlierRuntimeIsNotTaken) {
  {
    const rt::Surface kept = piece(296, 184, 7);
    ASSERT_TRUE(drawn_piece(2, kept, 311, 131, 0.5) == drawn_scaled(kept, 311, 131, 0.5));
  }
  TearDown();
  SetUp();
  const rt::Surface s = piece(296, 184, 8);
  const rt::Surface same_number = rt::surface_create(148, 93);
  EXPECT_TRUE(drawn_piece(2, s, 311, 131, 0.5) == drawn_scaled(s, 311, 131, 0.5));
  rt::surface_free(same_number);
}
