// The click effects.
#include "ui/effects.hpp"

#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_view.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

void register_effect_objects() {
  rt::object_index<o_circleBlast>();
  rt::object_index<o_rectangleBlast>();
}

void o_circleBlast::on_create() {
  size = 0;
  image_alpha = 1;
  depth = kBlastDepth;
}

void o_circleBlast::on_draw() {
  // Drawing, growth and fade all sit behind this check, so a pass for another view neither shows
  // the blast nor ages it.
  if (rt::view_current() != kViewWorkArea) return;
  const rt::Colour white{0xFFFFFF};
  rt::draw_set_alpha(image_alpha);
  // The first frame's radii are -2, -1 and 0: only the centre dot shows.
  for (double r : {size - 2, size - 1, size})
    if (r >= 0) rt::draw_circle_colour(x, y, r, white, white, true);
  rt::draw_set_alpha(1);
  // The fade step of 0.0625 divides 1 exactly, so sixteen draws bring the alpha to 0 and the size
  // to 80. The seventeenth draws nothing visible and destroys the instance.
  if (image_alpha > 0) {
    size += kBlastGrowth;
    image_alpha -= kBlastFade;
  } else {
    rt::instance_destroy(this);
  }
}

void o_rectangleBlast::on_create() {
  sprite_index = rt::sprite_find(kRectangleBlastSprite);
  imageIndex = 0;
  image_xscale = image_yscale = 0;
}

void o_rectangleBlast::on_draw() {
  if (rt::view_current() != kViewWorkArea) return;
  rt::draw_sprite_ext(sprite_index, imageIndex, x, y, image_xscale, image_yscale, 0, image_blend, image_alpha);
  // Drawing comes before the step, so the first draw has scale 0. From an alpha of 1, sixteen
  // steps take the scale to 2.
  if (image_alpha > 0) {
    image_alpha -= kBlastFade;
    image_xscale += kBlastScaleStep;
    image_yscale += kBlastScaleStep;
  } else {
    rt::instance_destroy(this);
  }
}

}  // namespace tavrin
