#pragma once
// The runtime views of the window; every screen controller branches on the
// view being drawn.
namespace tavrin {

inline constexpr int kViewTopPanel = 0;
inline constexpr int kViewWorkArea = 1;
inline constexpr int kViewLeftPane = 2;
inline constexpr int kViewInfoPage = 3;
inline constexpr int kViewSettingsPage = 4;

}  // namespace tavrin
