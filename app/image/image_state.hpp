#pragma once
// The image tab: its per-tab record and the controller-wide state of the
// image tools and panels.
#include <array>
#include <string>
#include <vector>

#include "lib/owned.hpp"

namespace tavrin {

struct ImageTab {
  bool imageToggleCapture = false;  // chart-capture mode is on
  double imageMainStitchWidth = 0, imageMainStitchHeight = 0;  // main layer size in stitches
  double imageColorRectangleLeft = 0, imageColorRectangleRight = 0xFFFFFF;  // mouse-button colours
  bool imageToggleColorPickerDMC = false;  // the colour picker shows the DMC grid
  Owned<rt::DsList> listCentroids;      // Edit Colors rows, maps with "color"
  Owned<rt::DsList> listDropperColors;  // colours picked with the dropper
  // Chart preconditions: 0 at most 80 colours, 1 every colour a DMC thread
  // (-1 not evaluated).
  std::array<double, 2> imageBuildOrExportChartCriteria{0, 0};
  double imageToolTypeIndex = -1;   // the active tool (tools.hpp)
  bool imageToggleEditColors = false;  // the Edit Colors panel is open
  bool imageSetInitialZoomVal = false;  // the next view reset also sets the initial zoom
  // Top-left corners of the option toggles beside Rotate and Flip.
  double imageButtonToggleRotateX = 0, imageButtonToggleRotateY = 0;
  double imageButtonToggleFlipX = 0, imageButtonToggleFlipY = 0;
  // The magic wand's region: 0 none, 1 selected, 2 dragged; lifted while it
  // floats out of its layer.
  double imageMagicWandState = 0;
  bool imageMagicWandLifted = false;
  double imageMagicWandTopLeftX = -1, imageMagicWandTopLeftY = -1;
  Owned<rt::Surface> surfImageMagicWandBase, surfImageMagicWandOutline;
  Owned<rt::Buffer> buffImageMagicWandBase, buffImageMagicWandOutline;
  // What the cursor pictures show: the colour a pick would take, the pencil
  // or eraser picture and its alpha, the corner arrows' mirroring (1 or -1).
  double imageAddedCentroidColor = 0xFFFFFF;
  double pencilEraserImageIndex = 0, pencilEraserModeAlpha = 1;
  double imageFlipXCornerArrows = 1;
};

struct ImageState {
  double openClosedHandImageIndex = 0;
  double imageBackStitchHelpTimer = -1;
  double imageSelectMagicWandTimer = -1, imageMagicWandSelectAnimate = 0;
  double imageEraseLayer = -1;
  bool imageCanMoveZoomableStitch = false, imageAllowGrab = false;
  double imageDropperDoubleClickTimer = -1;
  double imageEditColorsPressedRow = -1, imageEditColorsPressedRemove = -1;
  // A running extension job and what the frame loop polls for.
  bool toggleDLLProcessing = false;
  double pollTypeIndex = -1;
  double loadTypeIndex = -1;
  Owned<rt::DsList> listColors;  // the colour list of the active tab
  std::vector<std::string> imageResampleRadioButtonName{"Top Left", "Center", "Mean",    "Median RGB", "Median",
                                                        "Mode",     "Cluster", "Palette", "Weighted",  "Edge Detection"};
};

}  // namespace tavrin
