#pragma once
// The game data of the Export Chart and Capture Chart panels and sheets.
namespace tavrin {

inline constexpr const char* kSheetRulerFont = "fnt_ruler";
inline constexpr const char* kSheetTitleFont = "fnt_sheet_title";
inline constexpr const char* kSheetFooterFont = "fnt_sheet_footer";
inline constexpr const char* kRadioButtonSprite = "spr_radio";  // 2 x scheme + state, centred
// Left and right arrows: frame 2 x scheme (left), one more (right); the
// hover frames last (left) and last but one (right).
inline constexpr const char* kStepperArrowSprite = "spr_stepper_arrow";
// The capture tool's marker at the pointer: sub-image 2 is white, tinted.
inline constexpr const char* kCaptureMarkerSprite = "spr_capture_marker";

}  // namespace tavrin
