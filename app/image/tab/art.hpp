#pragma once
// The game data the image tab draws with: sprites and fonts by name.
namespace tavrin {

inline constexpr const char* kCanvasCornerSprite = "spr_corner_ornament";  // frame per scheme
inline constexpr const char* kFlipButtonSprite = "spr_flip_button";      // 2 x scheme + state, 2 hover frames
inline constexpr const char* kRotateButtonSprite = "spr_rotate_button";  // as the flip button
inline constexpr const char* kCollapseButtonSprite = "spr_collapse_button";  // as the flip button
inline constexpr const char* kTitleTabSprite = "spr_title_tab";          // frame 5 the image tab's
inline constexpr const char* kInfoButtonSprite = "spr_info_button";      // frame per scheme, 2 hovered
inline constexpr const char* kCloseButtonSprite = "spr_close_button";    // 0 normal, 1 hovered
inline constexpr const char* kCheckboxSprite = "spr_check_box";          // 2 x scheme + state
inline constexpr const char* kLayerEyeSprite = "spr_layer_eye";
inline constexpr const char* kBackgroundTileSprite = "spr_fabric_tile";  // 100 x 100, tinted
inline constexpr const char* kDmcStatusSprite = "spr_dmc_status";  // 0 no thread, 1 a thread
inline constexpr const char* kUiFont = "fnt_ui";
inline constexpr const char* kTitleFont = "fnt_title";

// The fabric tile's side in background pixels (two per stitch).
inline constexpr int kFabricTile = 100;

}  // namespace tavrin
