#pragma once
// Click effects in the work area: the ring that marks the end of a
// back-stitch line, and a sprite that grows and fades.
#include "rt/gfx_colour.hpp"
#include "rt/instance.hpp"

namespace tavrin {

class o_circleBlast : public rt::Instance {
 public:
  static constexpr const char* object_name = "o_circleBlast";
  double size = 0;  // radius of the outermost ring
  void on_create() override;
  void on_draw() override;
};

class o_rectangleBlast : public rt::Instance {
 public:
  static constexpr const char* object_name = "o_rectangleBlast";
  double imageIndex = 0;
  rt::Colour image_blend{0xFFFFFF};
  void on_create() override;
  void on_draw() override;
};

inline constexpr double kBlastDepth = -99999;
inline constexpr double kBlastGrowth = 5;     // radius per frame
inline constexpr double kBlastFade = 0.0625;  // alpha per frame
inline constexpr double kBlastScaleStep = 0.125;
inline constexpr const char* kRectangleBlastSprite = "spr_rectangle_blast";

// Registers the effect objects, so that code finding them by name can
// create them.
void register_effect_objects();

}  // namespace tavrin
