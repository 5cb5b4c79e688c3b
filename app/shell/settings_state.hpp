#pragma once
// The user settings: the o_control variables whose names are the keys of the
// settings file (see shell/settings.hpp for the file and its reader).
#include <string>

namespace tavrin {

struct SettingsState {
  std::string settingsTosCaptureSignedUtc;  // "" = capture terms not accepted
  double settingsToggleLightMode = 1;       // colour scheme: 0 "Cream", 1 "Teal"
  double settingsCycleSortByIndexColorsStitchCount = 1;  // 0 index, 1 stitch count, 2 hue
  bool settingsToggleSortByAscendingDescending = false;
  bool settingsToggleSaveOnClose = false;
  bool settingsToggleCheckerBoardBackground = true;
  std::string settingsTabNameLastViewed;
  double settingsTabTypeLastViewed = -1;
  bool settingsDisplayReleaseNotesOnLoad = false;
  // Never written to the file; false after the settings are read.
  bool settingsDisplayReleaseNotes = false;
  bool settingsTosCaptureSignedX = false;
  bool estimateGridImageDebug = false;

  // The image tab's help page: the shop line and the support address.
  std::string settingsShopLabel = "Patterns:";
  std::string settingsShopLinkText = "tavrin.app/shop";
  std::string settingsShopLinkUrl = "https://tavrin.app/shop";
  std::string settingsSupportAddress = "support@tavrin.app";
};

}  // namespace tavrin
