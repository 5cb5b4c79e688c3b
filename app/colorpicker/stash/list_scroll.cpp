// The list on screen: the surface made opaque and drawn in its frame, the
// row action applied, the clicked row selected, the scroll thumb and the
// wheel.
#include "colorpicker/stash/stash_frame.hpp"
#include "dialogs/message_box.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

// Expects the list surface to be the draw target still, as my_stash_list_rows leaves it.
void my_stash_list_finish(Controller& c, StashFrame& f, o_messageBox& d) {
  const double W = f.W, left = f.listLeft, top = f.listTop;
  // The rows leave the alpha of the text edges below 1: only alpha is
  // written here, so the colours stay as drawn.
  rt::gpu_set_colorwriteenable(false, false, false, true);
  rt::draw_rectangle_colour(0, 0, W, kStashListHeight, rt::c_black, rt::c_black, rt::c_black, rt::c_black, false);
  // Colour writing has to be back on before the target changes, or everything drawn afterwards
  // would lose its colours.
  rt::gpu_set_colorwriteenable(true, true, true, true);
  rt::surface_reset_target();
  const rt::Colour bg = f.listBackground;
  // The frame is one pixel larger than the surface on each side: the surface starts at + 1 and is
  // 360 high, so the outline ends at + 361.
  rt::draw_rectangle_colour(left, top, left + W + 1, top + 361, bg, bg, bg, bg, false);
  rt::draw_surface(d.surfMyStashList, left + 1, top + 1);
  draw_rectangle_color_outline(left, top, left + W + 1, top + 361, 1, f.foreground);

  // A skein change takes precedence, and a row is selected only when there is none.
  if (!f.actedThread.empty() && f.skeinChange != 0) {
    my_stash_change_skeins(d.mapMyStashWorking, f.actedThread, f.skeinChange);
  } else if (f.rowToSelect > -1 && f.rowToSelect < static_cast<int>(f.threadList.size())) {
    const StashCell& cell = f.threadList[static_cast<size_t>(f.rowToSelect)];
    show_message_box_my_stash_select_cell(c.catalogue, d, cell[0], cell[1], true);
  }

  const double thumbX = left + W - 16;
  auto thumb_top = [&] {
    // A list that fits has a maxScrollY of 0; the test avoids dividing by it and leaves the thumb
    // at the top. A scroll of 100 out of 400 puts it a quarter of the way down.
    return top + 1 + (f.maxScrollY > 0 ? d.myStashScrollY / f.maxScrollY * kStashThumbTravel : 0);
  };
  double thumbTop = thumb_top();
  const bool hovered = f.inWindow && rt::point_in_rectangle(f.mouseX, f.mouseY, thumbX, thumbTop,
                                                            thumbX + kStashScrollBarWidth, thumbTop + kStashThumbLength);
  if (f.pressed && hovered) {
    d.myStashLatchedV = true;
    // Remembers where the thumb was gripped, so it does not jump to put its top under the pointer.
    d.myStashLatchOffset = f.mouseY - thumbTop;
  }
  // The latch lasts until the button is up, so a drag goes on when the pointer leaves the thumb.
  if (!f.held) d.myStashLatchedV = false;
  if (d.myStashLatchedV) {
    // The inverse of thumb_top: the thumb's distance from its top position as a share of its
    // travel, held between 0 and 1 below.
    const double fraction = (f.mouseY - d.myStashLatchOffset - (top + 1)) / kStashThumbTravel;
    d.myStashScrollY = rt::clamp(fraction, 0, 1) * f.maxScrollY;
  } else if (f.inWindow && rt::point_in_rectangle(f.mouseX, f.mouseY, left, top, left + W + 1, top + 361) &&
             (f.wheelUp || f.wheelDown)) {
    d.myStashScrollY += f.wheelDown ? kStashRowHeight : -kStashRowHeight;
  }
  // The limit applies on every frame, to wheel steps past either end and to a list that has become
  // shorter. Rounding keeps the rows on whole pixels.
  d.myStashScrollY = rt::round(rt::clamp(d.myStashScrollY, 0, f.maxScrollY));
  // The thumb is drawn at the new scroll, while the rows above were drawn with the old one and
  // follow on the next frame.
  thumbTop = thumb_top();
  const rt::Sprite thumb = rt::sprite_find(kSpriteScrollThumb);
  // The sprite is turned by 90 degrees and extends upwards from its origin, so it is placed at the
  // thumb's lower end.
  rt::draw_sprite_ext(thumb, d.lightMode, thumbX, thumbTop + kStashThumbLength, 1, 1, 90, rt::c_white, 1);
  if (hovered || d.myStashLatchedV) {
    rt::draw_sprite_ext(thumb, 2, thumbX, thumbTop + kStashThumbLength, 1, 1, 90, rt::c_white, 0.5);
    change_cursor(kCursorHand);
  }
  // Refreshed because the row click above may have changed the selection. The hover cell is
  // cleared before my_stash_grid runs and stays -1 in the list layout, where that call is left
  // out.
  f.selected = d.myStashSelectedX != -1;
  f.hoverColumn = f.hoverRow = -1;
}

}  // namespace tavrin
