// The selection and wand borders' pictures: a frame that reuses the pictures
// cut for its phase in an earlier cycle shows exactly what cutting them again
// gives, and a changed outline is cut anew.
#include <vector>

#include "../tools/tools_fixture.hpp"
#include "pixels_of.hpp"
#include "image/edit/image_tools.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/selection/overlays.hpp"
#include "rt/gfx_draw.hpp"

using namespace tavrin;

namespace {

// The rectangle border cut from scratch: four white lines, then the gaps.
std::vector<uint32_t> rectangle_border(int w, int h, double phase, double step, double lineWidth) {
  rt::Surface s = rt::surface_create(w, h);
  rt::surface_set_target(s);
  rt::draw_clear_alpha(rt::Colour{0}, 0);
  const rt::Colour white = rt::c_white;
  rt::draw_line_width_colour(0, 0, w, 0, 2, white, white);
  rt::draw_line_width_colour(w - 2, 0, w - 2, h, 2, white, white);
  rt::draw_line_width_colour(0, h - 2, w, h - 2, 2, white, white);
  rt::draw_line_width_colour(0, 0, 0, h, 2, white, white);
  rt::surface_reset_target();
  overlay_cut_gaps(s, w, h, phase, step, lineWidth, 2, 0, true);
  std::vector<uint32_t> out = pixels_of(s);
  rt::surface_free(s);
  return out;
}

// The wand border cut from scratch: the outline, then the gaps.
std::vector<uint32_t> wand_border(rt::Surface outline, double phase, double step, double lineWidth) {
  const int w = rt::surface_get_width(outline), h = rt::surface_get_height(outline);
  rt::Surface s = rt::surface_create(w, h);
  rt::surface_set_target(s);
  rt::draw_clear_alpha(rt::Colour{0}, 0);
  rt::draw_surface(outline, 0, 0);
  rt::surface_reset_target();
  overlay_cut_gaps(s, w, h, phase, step, lineWidth, 30, 30, false);
  std::vector<uint32_t> out = pixels_of(s);
  rt::surface_free(s);
  return out;
}

}  // namespace

class BorderPictures : public ToolTest {};

// Two and a half cycles of 11 phases at zoom 1 (spacing 10, line width 6):
// the later cycles reuse the first one's pictures.
TEST_F(BorderPictures, EveryFrameShowsTheBorderCutForItsPhase) {
  struct Case {
    const char* name;
    int tool;
  };
  const Case cases[] = {{"selection", kToolSelect}, {"wand region", kToolMagicWand}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    tab() = {};
    make_tab(40, 30, 1, kNone, kNone, kNone);
    control.imageState.imageMagicWandSelectAnimate = 0;
    use(k.tool);
    if (k.tool == kToolSelect) {
      drag(3, 4, 20, 15);
    } else {
      for (int y = 5; y < 12; ++y)
        for (int x = 6; x < 6 + y; ++x) put(tab().surfImageMainStitch, x, y, kGreen);
      ASSERT_TRUE(image_magic_wand_select_at(active_image_records(control), control.ui, kLayerMain, 8, 8));
      frame();  // the wand border picture is made
    }
    for (int f = 0; f < 28; ++f) {
      SCOPED_TRACE(f);
      frame();
      const double phase = control.imageState.imageMagicWandSelectAnimate;
      if (k.tool == kToolSelect) {
        const rt::Surface border = tab().surfImageSelectOutline;
        EXPECT_TRUE(pixels_of(border) ==
                    rectangle_border(rt::surface_get_width(border), rt::surface_get_height(border), phase, 10, 6));
      } else {
        EXPECT_TRUE(pixels_of(tab().surfImageMagicWandOutlineModified) ==
                    wand_border(tab().surfImageMagicWandOutline, phase, 10, 6));
      }
      if (f == 15 && k.tool == kToolMagicWand) {
        // A changed outline of the same size is cut anew.
        rt::surface_set_target(tab().surfImageMagicWandOutline);
        rt::draw_rectangle_colour(2, 2, 9, 9, rt::c_white, rt::c_white, rt::c_white, rt::c_white, false);
        rt::surface_reset_target();
      }
    }
  }
}
