// The last steps of the canvas view: the wheel (zoom, or the draw size with
// CTRL), the deferred rebuild of the magic-wand outline and the developer
// access code.
#include <string>

#include "image/edit/image_tools.hpp"
#include "image/tab/blocks.hpp"
#include "image/tools.hpp"
#include "lib/developer.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/game.hpp"
#include "rt/input.hpp"
#include "rt/instance.hpp"

namespace tavrin {

namespace {

constexpr double kMinDrawSize = 1, kMaxDrawSize = 54, kDrawSizeTrack = 54;
constexpr int kKeyEnter = 13;

// CTRL + wheel: the size steps within 1 to 54 and its knob follows; the
// drawing tools that take a size keep their tool, any other becomes the
// pencil.
void step_draw_size(ImageTab& t, int step) {
  const int tool = t.imageToolTypeIndex;
  if (tool != kToolGrab && tool != kToolEraser && tool != kToolDeconfetti && tool != kToolCrop && tool != kToolLine &&
      tool != kToolCapture)
    t.imageToolTypeIndex = kToolPencil;
  if (step > 0 && t.imageDrawSize < kMaxDrawSize) t.imageDrawSize += 1;
  if (step < 0 && t.imageDrawSize > kMinDrawSize) t.imageDrawSize -= 1;
  if (step > 0 && t.imageDrawSizeSliderCircleRelativeX < kDrawSizeTrack) t.imageDrawSizeSliderCircleRelativeX += 1;
  if (step < 0 && t.imageDrawSizeSliderCircleRelativeX > 0) t.imageDrawSizeSliderCircleRelativeX -= 1;
}

}  // namespace

int image_wheel(ImageTab& t, const FrameInput& in) {
  if (in.keyQ || t.imageTogglePreview) return 0;
  int direction = 0;
  if (in.wheelUp) {
    if (in.keyCtrl)
      step_draw_size(t, 1);
    else
      direction = 1;
  } else if (in.wheelDown) {
    if (in.keyCtrl)
      step_draw_size(t, -1);
    else
      direction = -1;
  }
  return direction;
}

void image_magic_wand_timer(ImageState& s, ImageTab& t, ProjectTab& project, const ExportTab& exports) {
  if (s.imageSelectMagicWandTimer > 0) {
    s.imageSelectMagicWandTimer -= 1;
    rt::frame_keep_drawing();
  } else if (s.imageSelectMagicWandTimer == 0) {
    const bool wand = t.imageToolTypeIndex == kToolMagicWand ||
                      (t.imageToolTypeIndex == kToolGrab && t.imagePrevToolTypeIndex == kToolMagicWand);
    if (wand && t.imageMagicWandState != MagicWandState::Empty) image_construct_magic_wand_surfaces(t, project, exports);
    s.imageSelectMagicWandTimer = -1;
  }
}

void image_developer_entry(LibraryState& lib) {
#if !TAVRIN_IS_PRODUCTION
  if (program().tavrin_is_production) return;
  const std::string code = developer_access_code();
  std::string& typed = lib.devString;
  developer_entry_digits(typed);
  if (rt::keyboard_check_pressed(kKeyEnter)) typed.clear();
  if (typed == code && !rt::instance_exists<o_developer>()) instance_create<o_developer>(0, 0);
#else
  static_cast<void>(lib);
#endif
}

}  // namespace tavrin
