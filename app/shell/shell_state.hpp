#pragma once
// The application controller's own state: the safe-mode screen and the home
// screen with its PDF page browser.
#include <string>
#include <vector>

#include "lib/owned.hpp"

namespace tavrin {

// Exists in both start-up paths.
struct SafeModeState {
  bool safeModeUpdateAvailable = false;
  std::string safeModeErrorLog;  // the crash log's text as stored
  bool safeModeErrorLaidOut = false;  // safeModeErrorLines holds a layout (-1 before the first)
  std::vector<std::string> safeModeErrorLines;
  double safeModeErrorWrapWidth = -1;
  double safeModeCopiedTimer = 0;
};

// The update check's downloads and the unpacking of the release package.
struct UpdateState {
  double packageRequest = -1;  // request id of the release package download, -1 none
  double unpackJob = -1;       // job id of the package's unpacking, -1 none
};

struct HomeState {
  std::string releaseNotes;
  bool toggleExtractPdfImages = false;  // the PDF page browser is open
  double extractPdfImagesZoomableZoomVal = -1;
  Owned<rt::Surface> surfNoneExtractPdfImagesPage;
  Owned<rt::DsList> listExtractPdfImages;
  // The page browser's page shown, its fit zoom, its corner in room
  // coordinates and the drag under way.
  double noneExtractPdfsPageIndex = 0;
  double noneZoomableMinZoomVal = 1;
  double noneZoomableStitchTopLeftX = 0, noneZoomableStitchTopLeftY = 0;
  double noneZoomableStitchTopLeftXOffset = 0, noneZoomableStitchTopLeftYOffset = 0;
  bool noneCanMoveZoomableStitch = false;
};

}  // namespace tavrin
