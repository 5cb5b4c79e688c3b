#pragma once
// Tool ids: the active image tool.
namespace tavrin {

inline constexpr int kToolReplaceColour = 0;
inline constexpr int kToolLine = 1;
inline constexpr int kToolPencil = 2;
inline constexpr int kToolMagnifier = 3;
inline constexpr int kToolDeconfetti = 4;
inline constexpr int kToolSelect = 5;
inline constexpr int kToolMagicWand = 6;
inline constexpr int kToolFill = 7;
inline constexpr int kToolDropper = 8;
inline constexpr int kToolPalettePicker = 10;
inline constexpr int kToolGrab = 11;
inline constexpr int kToolCrop = 12;
inline constexpr int kToolCapture = 13;
inline constexpr int kToolEraser = 17;
inline constexpr int kToolRectangle = 18;
inline constexpr int kToolCircle = 19;
// The Add Text palette button: opens its dialog, no tool of its own.
inline constexpr int kToolAddText = 20;

}  // namespace tavrin
