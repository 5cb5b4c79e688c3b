// The custom cursor and the toolbar-button query of the hot keys.
#include "ui/cursor.hpp"

#include <array>

#include "lib/program_state.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/window.hpp"
#include "build/build_state.hpp"
#include "image/image_state.hpp"
#include "ui/button.hpp"

namespace tavrin {

namespace {

// Where a picture takes its sub-image, horizontal scale and alpha from.
enum class Frame { Zero, Hand, PencilEraser };
enum class Scale { One, CornerArrows };
enum class Alpha { One, PencilEraser, Search };

struct CursorLook {
  int system;           // the system cursor: 0 arrow, -12 hand, -4 I-beam, -1 hidden
  const char* sprite;   // the picture at the pointer, or none
  Frame frame = Frame::Zero;
  double rotation = 0;
  Scale scale = Scale::One;
  Alpha alpha = Alpha::One;
};

constexpr int kHidden = rt::cr_none;

// By type; type 15 is none and type 1 is drawn apart (a coloured part under
// its outline).
const std::array<CursorLook, 20> kCursors = {{
    {rt::cr_default, nullptr},
    {kHidden, "spr_cursor_palette_picker"},
    {kHidden, "spr_cursor_fill"},
    {kHidden, "spr_cursor_dropper"},
    {kHidden, "spr_cursor_arrow"},
    {kHidden, "spr_cursor_hand", Frame::Hand},
    {kHidden, "spr_cursor_pencil_eraser", Frame::PencilEraser, 0, Scale::One, Alpha::PencilEraser},
    {kHidden, "spr_cursor_precise"},
    {kHidden, "spr_cursor_magic_wand"},
    {kHidden, "spr_cursor_resize"},
    {kHidden, "spr_cursor_resize", Frame::Zero, 90},
    {kHidden, "spr_cursor_move"},
    {kHidden, "spr_cursor_deconfetti"},
    {kHidden, "spr_cursor_corner_arrows", Frame::Zero, 0, Scale::CornerArrows},
    {kHidden, "spr_cursor_replace_colour"},
    {rt::cr_default, nullptr},  // 15: not a type
    {kHidden, "spr_cursor_search", Frame::Zero, 0, Scale::One, Alpha::Search},
    {rt::cr_drag, nullptr},
    {kHidden, "spr_cursor_magnifier"},
    {rt::cr_beam, nullptr},
}};

void show_cursor(int type, const ImageTab* image, const BuildTab* build) {
  if (type < 0 || type >= static_cast<int>(kCursors.size()) || type == 15) return;
  const CursorLook& look = kCursors[static_cast<std::size_t>(type)];
  rt::window_set_cursor(look.system);
  if (look.sprite != nullptr) {
    const rt::Sprite s = rt::sprite_find(look.sprite);
    const double mx = rt::mouse_x(), my = rt::mouse_y();
    const rt::Colour white(0xFFFFFF);
    if (rt::sprite_exists(s) && type == 1) {
      const double colour = image != nullptr ? image->imageAddedCentroidColor : 0xFFFFFF;
      rt::draw_sprite_ext(s, 1, mx, my, 1, 1, 0, rt::Colour(static_cast<uint32_t>(colour)), 1);
      rt::draw_sprite_ext(s, 0, mx, my, 1, 1, 0, white, 1);
    } else if (rt::sprite_exists(s)) {
      double frame = 0, xscale = 1, alpha = 1;
      if (look.frame == Frame::Hand) frame = program().cursorHandFrame;
      // The pencil and eraser picture is the image tools' choice on an
      // image tab and the hovered stitch's state on a build tab.
      if (image != nullptr) {
        if (look.frame == Frame::PencilEraser) frame = image->imagePencilEraserImageIndex;
        if (look.scale == Scale::CornerArrows) xscale = image->imageFlipXCornerArrows;
        if (look.alpha == Alpha::PencilEraser) alpha = image->imagePencilEraserModeAlpha;
      }
      if (build != nullptr) {
        if (look.frame == Frame::PencilEraser) frame = build->buildPencilEraserImageIndex;
        if (look.alpha == Alpha::PencilEraser) alpha = build->buildPencilEraserModeAlpha;
        if (look.alpha == Alpha::Search) alpha = build->buildSearchStitchesAlpha;
      }
      rt::draw_sprite_ext(s, frame, mx, my, xscale, 1, look.rotation, white, alpha);
    }
  }
  if (type != 0) program().cursorTimer = kCursorHoldPasses;
}

}  // namespace

void change_cursor(int type) { show_cursor(type, nullptr, nullptr); }
void change_cursor(int type, const ImageTab& tab) { show_cursor(type, &tab, nullptr); }
void change_cursor(int type, const BuildTab& tab) { show_cursor(type, nullptr, &tab); }

bool check_associated_button_image_alpha(ButtonId id) {
  bool found = false, enabled = false;
  rt::with<o_button>([&](o_button& b) {
    if (found || !rt::eq(b.ID, id_value(id))) return;
    found = true;
    enabled = rt::eq(b.imageAlpha, 1);
  });
  return enabled;
}

}  // namespace tavrin
