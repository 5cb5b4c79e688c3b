#pragma once
// The image tab: its per-tab record and the controller-wide state of the
// image tools and panels.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/tools.hpp"
#include "lib/owned.hpp"
#include "rt/gfx_colour.hpp"

namespace tavrin {

// The three stitch layers in their fixed order: main (full stitches), partial
// (quarter stitches), back (back stitches); none for an absent layer.
using LayerBuffers = std::array<rt::Buffer, 3>;
inline constexpr int kLayerMain = 0, kLayerPartial = 1, kLayerBack = 2;
// Above this many stitches in either direction a chart has no quarter-stitch
// and no back-stitch layer.
inline constexpr int kMaxSubLayerStitches = 500;
// The undo history keeps at most this many steps.
inline constexpr int kMaxUndoSteps = 20;

// One step of the image undo history: the three layers compressed, their
// sizes (-1 for an absent layer) and the canvas background colour.
struct ImageUndoEntry {
  int main_width = 0, main_height = 0;
  int part_width = -1, part_height = -1;
  int back_width = -1, back_height = -1;
  std::array<Owned<rt::Buffer>, 3> buffs;  // compressed frames: main, part, back
  rt::Colour background_color{0xFFFFFF};
  uint64_t id = 0;  // unique within the program, so a cache can name its source step
  // The colour totals of the step's layers once counted: its layers never
  // change, so a move back to it needs no count.
  std::array<double, 4> colourTotals{};
  bool coloursCounted = false;
  // The frames are not made yet: the step's layers are the raw buffers of
  // the cache while it names this step, else the step's own raw buffers
  // (moved here from the cache when a new step or a move replaced its layers
  // whole); the cache's are compressed once something needs the frames or is
  // about to replace the cache in place.
  bool framesPending = false;
  std::array<Owned<rt::Buffer>, 3> raw;  // main, part, back, while pending away from the cache
};

// The raw layer buffers of the current step.
struct CurrentBuffers {
  std::array<Owned<rt::Buffer>, 3> buffs;
  // Buffers of a former step, kept so that undo and redo decompress into
  // memory already in use instead of faulting in fresh pages.
  std::array<Owned<rt::Buffer>, 3> spare;

  // The undo step whose layers buffs hold (its id; 0 when not known), so a
  // new step or a move can tell an unchanged layer from its frame or pixels
  // and leave it be.
  uint64_t entry = 0;
  // The colour totals last counted from buffs, while they stay valid: a step
  // that changes no layer keeps them instead of counting again.
  std::array<double, 4> countedTotals{};
  bool counted = false;
};

// A magic-wand region's cells, 1 in the region and 0 outside, rows top to
// bottom. Shared between the region and the clipboard; never changed in place
// (a fill or a transform makes a new one).
struct WandGrid {
  int width = 0, height = 0;
  std::vector<uint8_t> cells;
  uint8_t at(int x, int y) const { return cells[static_cast<size_t>(y) * width + x]; }
};

// The rectangular selection: none, the rectangle being drawn, a rectangle
// selected, the selection being dragged.
enum class SelectState { Empty = 0, Drawing = 1, Selected = 2, Dragging = 3 };
// The magic wand's region: none, a region selected, the region being dragged.
enum class MagicWandState { Empty = 0, Selected = 1, Dragging = 2 };
// The line, rectangle and circle tools: waiting for a press, dragging.
enum class ShapeState { Waiting = 0, Dragging = 1 };
// The rectangle and circle tools draw outlines or filled shapes.
enum class ShapeFill { Outline = 0, Filled = 1 };
// The crop rectangle: none; a new rectangle, an edge or a corner being
// dragged (or a size just typed); settled; being moved whole.
enum class CropState { Empty = 0, Sizing = 1, Settled = 2, Moving = 3 };
// The steps of Capture Chart: the start, the rectangle being drawn or sized,
// settled, being moved whole, and the borders verified with the grid read.
enum class CaptureStep { Start = 0, Sizing = 1, Settled = 2, Moving = 3, Grid = 4 };
// The capture mask's last fill: every pixel of the colour, or the connected
// ones.
enum class MaskFill { All = 0, Connected = 1 };

struct ImageTab {
  // Layers: sizes (partial and back -1 while absent) and surfaces.
  int imageMainStitchWidth = 0, imageMainStitchHeight = 0;
  int imagePartialStitchWidth = -1, imagePartialStitchHeight = -1;
  int imageBackStitchWidth = -1, imageBackStitchHeight = -1;
  Owned<rt::Surface> surfImageMainStitch, surfImagePartialStitch, surfImageBackStitch;
  int spriteImageMain = -1;

  // Canvas background and preview.
  Owned<rt::Surface> surfImageBackgroundStitch;
  Owned<rt::Buffer> buffImageBackgroundStitch;
  Owned<rt::Surface> surfImagePreviewStitch;
  // The chart frame drawn once in white at the chart's size on screen
  // (working_copies.hpp, draw_chart_frame_at).
  Owned<rt::Surface> surfImageChartFrame;
  rt::Colour imageBlendBackgroundColor{0xFFFFFF};

  // Undo history and the raw-buffer cache of its current step (null: empty).
  std::vector<ImageUndoEntry> listImageCompressedUndoRedo;
  int imageUndoRedoIndex = -1;
  std::unique_ptr<CurrentBuffers> mapImageCurrentBuffs;

  // Working surfaces and buffers of tools and panels.
  Owned<rt::Surface> surfImageResampledStitch;
  Owned<rt::Buffer> buffImageResampleStitch;
  Owned<rt::Surface> surfImageSelectMainStitch, surfImageSelectPartialStitch, surfImageSelectBackStitch;
  Owned<rt::Buffer> buffImageSelectMainStitch, buffImageSelectPartialStitch, buffImageSelectBackStitch;
  Owned<rt::Surface> surfImageMagicWandBase, surfImageMagicWandOutline;
  // The wand's picture buffers may be the clipboard's (buffImageCopied): plain
  // handles, freed only where the clipboard does not hold them.
  rt::Buffer buffImageMagicWandBase, buffImageMagicWandOutline;
  std::array<Owned<rt::Surface>, 3> surfImageIntermediateStitch, surfImageCopied;
  std::array<Owned<rt::Buffer>, 3> buffImageIntermediateStitch, buffImageCopied;
  Owned<rt::Surface> surfImageCropBlackOverlay, surfImageSelectOutline, surfImageMagicWandOutlineModified;
  // Chart capture's surfaces and buffers are CaptureTab's.

  // Back-stitch segments of the image and the back-stitch run.
  Owned<rt::Buffer> buffImageCapturePreviewSegments;
  int imageCapturePreviewSegmentCount = -1;
  double imageBackStitchSegmentsSource = -2;  // an undo entry id, as image_state_key gives it
  double imagePrevBackStitchX = -1, imagePrevBackStitchY = -1;  // a room point

  // Lists and maps of the tools and panels.
  // The Edit Colors history is the palette's (PaletteTab).
  Owned<rt::DsList> listCentroids, listLinePoints, listDropperColors;
  Owned<rt::DsMap> mapImageColorsToTotalCounts, mapImageColorsToIndices;

  // View.
  double imageStretch = 4, imageZoomVal = 1, imageInitialZoomVal = -1;
  bool imageSetInitialZoomVal = true;
  double imageMainStitchTopLeftX = 0, imageMainStitchTopLeftY = 0;
  double imageZoomableZoomVal = -1, imageZoomableMinZoomVal = -1;
  double imageZoomableStitchTopLeftX = 0, imageZoomableStitchTopLeftY = 0;
  bool imageSetInitialPreviewXY = true;

  // Layers shown and the tools' layer choice (one-hot: 0 all, 1 main,
  // 2 quarter, 3 back).
  bool imageToggleMainStitch = true, imageTogglePartialStitch = true, imageToggleBackStitch = true;
  std::array<bool, 4> imageDrawMainPartialBack{false, true, false, false};
  int imagePrevMainPartialBack = 1;

  // Panels and modes.
  bool imageToggleFlip = false, imageToggleRotate = false;
  bool imageTogglePreview = false, imageToggleExportChart = false;  // the Export Chart choices: ExportTab
  bool imageToggleCapture = false;  // chart-capture mode is on
  double imageColorRectangleLeft = 0, imageColorRectangleRight = 0xFFFFFF;  // mouse-button colours
  bool imageToggleColorPickerDMC = false;  // the colour picker shows the DMC grid
  // Chart preconditions: 0 at most 80 colours, 1 every colour a DMC thread
  // (-1 not evaluated).
  std::array<double, 2> imageBuildOrExportChartCriteria{0, 0};
  bool imageToggleEditColors = false;  // the Edit Colors panel is open
  // Top-left corners of the option toggles beside Rotate and Flip.
  double imageButtonToggleRotateX = 0, imageButtonToggleRotateY = 0;
  double imageButtonToggleFlipX = 0, imageButtonToggleFlipY = 0;
  // The magic wand's region, lifted while it floats out of its layer.
  MagicWandState imageMagicWandState = MagicWandState::Empty;
  bool imageMagicWandLifted = false;
  // What the cursor pictures show: the colour a pick would take, the pencil
  // or eraser picture and its alpha, the corner arrows' mirroring (1 or -1).
  double imageAddedCentroidColor = 0xFFFFFF;
  int imagePencilEraserImageIndex = 0;
  double imagePencilEraserModeAlpha = 1;
  double imageFlipXCornerArrows = 1;
  CaptureStep imageCaptureState = CaptureStep::Start;
  int imageCaptureStitchWidth = 0, imageCaptureStitchHeight = 0;
  bool imageToggleResizeCanvas = false, imageToggleResizeImage = false;
  int imageResizeCanvasStitchWidth = 0, imageResizeCanvasStitchHeight = 0;

  // Tools.
  int imageToolTypeIndex = kToolPencil, imagePrevToolTypeIndex = kToolPencil;
  ShapeFill imageToolTypeRectangleMode = ShapeFill::Outline, imageToolTypeCircleMode = ShapeFill::Outline;
  int imageSelectStartX = -1, imageSelectStartY = -1, imageSelectEndX = -1, imageSelectEndY = -1;
  int imageSelectPrevStartX = -1, imageSelectPrevStartY = -1, imageSelectPrevEndX = -1, imageSelectPrevEndY = -1;
  int imageMagicWandTopLeftX = -1, imageMagicWandTopLeftY = -1;
  int imageMagicWandGridWidth = -1, imageMagicWandGridHeight = -1;
  std::vector<double> imagePaintButtonInfoTimer = std::vector<double>(40, 20);

  // Image editing tools: tool memory, panel modes, colour count, selection,
  // magic wand.
  int imageStartToolTypeIndex = kToolPencil;
  bool imageTemporaryGrab = false;
  int imageToggleToolTimer = 30;
  int imageDrawSize = 1;
  bool imageToggleBackStitchDrawLinePencil = false;  // back stitches drawn freehand
  ShapeState imageLineState = ShapeState::Waiting, imageRectangleState = ShapeState::Waiting,
             imageCircleState = ShapeState::Waiting;
  // The capture tool's switches, reset by its setter.
  bool imageToggleCapturePreview = false;
  std::array<double, 4> imageCaptureGridCellSliderCircleRelativeX{}, imageCaptureGridCellValue{};
  std::array<bool, 5> imageCaptureGridCellSliderLatched{};
  // Capture Chart mode's start state.
  int imageCaptureStartX = -1, imageCaptureStartY = -1, imageCaptureEndX = -1, imageCaptureEndY = -1;
  int imageCaptureEstWidth = -1, imageCaptureEstHeight = -1;
  double imageCaptureEstWidthConfidence = 0, imageCaptureEstHeightConfidence = 0;
  bool imageToggleCaptureBlueOverlay = true, imageToggleCaptureDmcStitches = false;
  // The panel modes besides those above, and their state.
  bool imageToggleCrop = false, imageToggleResample = false, imageToggleSharpen = false;
  bool imageToggleSaturation = false, imageToggleBrightness = false, imageToggleExportPng = false;
  double imageSliderVal = 1, imageSliderCircleRelativeX = 0, imageStartingSliderVal = 1;
  int imageResizeImageStitchWidth = 0, imageResizeImageStitchHeight = 0;
  double imageResizeCanvasPanX = 0, imageResizeCanvasPanY = 0;
  bool imageResizeCanvasPanLatched = false;
  double imageResizeCanvasPanMouseX = 0, imageResizeCanvasPanMouseY = 0;
  std::array<bool, 10> imageResampleRadioButton{true};
  double imageGridCellSize = 10, imagePrevGridCellSize = 10;
  int imageResampledStitchWidth = 0, imageResampledStitchHeight = 0;
  std::array<bool, 3> imageExportPNGRadioButton{false, true, false};  // "Large", "Default", "Approximate"
  CropState imageCropState = CropState::Empty;
  int imageCropStartX = -1, imageCropStartY = -1, imageCropEndX = -1, imageCropEndY = -1;
  double imageZoomableStitchTopLeftXOffset = 0, imageZoomableStitchTopLeftYOffset = 0;
  // Distinct colours [all layers, main, partial, back]; unknown until a count
  // succeeds (then the numbers are not to be trusted).
  std::array<double, 4> imageTotalUniqueColors{0, 0, 0, 0};
  bool imageTotalUniqueColorsUnknown = true;
  double imagePrevTotalUniqueColors = 0;
  bool imagePrevTotalUniqueColorsUnknown = false;  // the count was unknown when Edit Colors opened
  bool imageToggleEditColorsUseDmc = true, imageToggleEditColorsSubstituteWithStash = false;
  // Rectangular selection: its state, size minus one, and the stored sizes of
  // the floating pieces.
  SelectState imageSelectState = SelectState::Empty;
  int imageSelectXDist = 0, imageSelectYDist = 0;
  int imageSelectMainStitchWidth = 0, imageSelectMainStitchHeight = 0;
  int imageSelectPartialStitchWidth = 0, imageSelectPartialStitchHeight = 0;
  int imageSelectBackStitchWidth = 0, imageSelectBackStitchHeight = 0;
  // Magic-wand region: layer (0 main, 1 partial, 2 back), grid, seed, grid
  // offset from the seed, colour 0xBBGGRR, picture size, lift place and drag
  // offset.
  int imageMagicWandSurfaceIndex = -1;
  std::shared_ptr<const WandGrid> imageMagicWandGrid;
  int imageMagicWandInputX = -1, imageMagicWandInputY = -1;
  int imageMagicWandTopLeftXOffset = 0, imageMagicWandTopLeftYOffset = 0;
  double imageMagicWandColor = 0;
  int imageMagicWandWidth = 0, imageMagicWandHeight = 0;
  int imageMagicWandPrevTopLeftX = -1, imageMagicWandPrevTopLeftY = -1;
  double imageMagicWandXOffset = 0, imageMagicWandYOffset = 0;
  // The resampling job this tab started last (0 none).
  uint64_t imageResampleJobId = 0;

  // Opening state: what the image tab reset sets besides the fields above
  // (the grid switch the image project file keeps is the layout's, UiTab).
  std::array<double, 2> imageColorRectangleTimer{-1, -1};
  bool imageZoomSliderLatched = false;
  double imageZoomSliderCircleRelativeY = 112, imageZoomSliderVal = -1;
  double imageMainXOffset = 0, imageMainYOffset = 0;
  double imageSliderTimer = -1;
  bool imageSliderLatched = false;
  double imageGridCellSliderCircleRelativeX = 0;
  bool imageGridCellSliderLatched = false;
  double imageResampleSliderTimer = -1;
  int imageCropFixedX = -1, imageCropFixedY = -1;
  double imageDrawSizeSliderCircleRelativeX = 0;
  bool imageDrawSizeSliderLatched = false;
  bool imageSelectLifted = false;
  std::array<int, 3> imageCopiedWidth{-1, -1, -1}, imageCopiedHeight{-1, -1, -1};
  std::string imageCropDim;  // the crop size as shown

  // Image tab controller: a tool stroke painted since its button went down
  // (its undo step is recorded on the release frame).
  bool imageStrokePainted = false;

  // Image tab panels: working copies a preview dropped, kept for the next
  // preview of the same size instead of making whole layers anew.
  std::array<Owned<rt::Surface>, 3> surfImageIntermediateSpare;

  // Capture tool: the rectangle drag, the grid edits' right-button hold (the
  // target of a thread assignment is the capture's, in CaptureTab).
  double imageCaptureOriginX = -1, imageCaptureOriginY = -1;
  double imageCaptureXOffset = 0, imageCaptureYOffset = 0, imageCaptureXDist = 0, imageCaptureYDist = 0;
  std::string imageCaptureDim;
  int imageCaptureFloodFillX = -1, imageCaptureFloodFillY = -1;
  MaskFill imageCaptureFloodFillType = MaskFill::Connected;
  double imageLastMouseX = 0, imageLastMouseY = 0;
  double imageCaptureStartMouseX = 0, imageCaptureStartMouseY = 0;
  double imageCaptureStartMouseXNormal = 0, imageCaptureStartMouseYNormal = 0;
  bool imageCaptureMouseMoved = false;
  std::array<double, 4> imageCapturePrevGridCellValue{}, imageCapturePrevGridCellSliderCircleRelativeX{};

  // Image tab tools: the shapes' first corner, colour and last previewed
  // points (line: x, y pairs; rectangle and circle: x1, x2, y runs); the
  // crop and select drags; the back-stitch run's colour.
  double pencilLineNormalX = 0, pencilLineNormalY = 0, pencilLineDrawColor = 0;
  std::vector<double> imageShapePoints;
  double imageCropOriginX = 0, imageCropOriginY = 0, imageCropXOffset = 0, imageCropYOffset = 0;
  double imageCropXDist = 0, imageCropYDist = 0;
  double imageSelectOriginX = 0, imageSelectOriginY = 0, imageSelectXOffset = 0, imageSelectYOffset = 0;
  double imageBackStitchColor = 0;
  // The selection clipboard besides its surfaces, buffers and sizes above:
  // what it holds (kToolSelect a rectangle, kToolMagicWand a wand region, -1
  // nothing), the copied rectangle and the copied region's description.
  int imageCopiedToolTypeIndex = -1;
  int imageCopiedStartX = -1, imageCopiedStartY = -1, imageCopiedEndX = -1, imageCopiedEndY = -1;
  int imageCopiedXDist = 0, imageCopiedYDist = 0;
  std::shared_ptr<const WandGrid> imageCopiedGrid;
  int imageCopiedGridWidth = 0, imageCopiedGridHeight = 0;
  double imageCopiedMagicWandColor = 0;
  int imageCopiedSurfaceIndex = 0;
  int imageCopiedMagicWandTopLeftXOffset = 0, imageCopiedMagicWandTopLeftYOffset = 0;
};

// The resample work file's picture kept under a second name (see
// resample_launcher): whose bytes it holds (the layer buffer's handle and
// change count, the layer's size) and the file as it was kept (inode,
// length, modification time), so that a file changed since is never taken
// for it. buffer -1: none kept.
struct KeptResamplePicture {
  int32_t buffer = -1;
  uint64_t changes = 0;
  int w = 0, h = 0;
  uint64_t inode = 0;
  int64_t bytes = 0, modifiedNs = 0;
};

struct ImageState {
  double imageBackStitchHelpTimer = -1;
  double imageSelectMagicWandTimer = -1, imageMagicWandSelectAnimate = 0;
  double imageEraseLayer = -1;
  bool imageCanMoveZoomableStitch = false, imageAllowGrab = false;
  double imageDropperDoubleClickTimer = -1;
  double imageEditColorsPressedRow = -1, imageEditColorsPressedRemove = -1;
  // A running extension job and what the frame loop polls for.
  bool toggleDLLProcessing = false;
  double pollTypeIndex = -1;
  // The running resampling job: the slot it delivers to (-1 none) and its
  // number, which that tab holds while the job is its own.
  double resampleJobSlot = -1;
  uint64_t resampleJobId = 0, resampleJobCounter = 0;
  KeptResamplePicture resamplePicture;
  double loadTypeIndex = -1;
  std::vector<std::string> imageResampleRadioButtonName{"Top Left", "Center", "Mean",    "Median RGB", "Median",
                                                        "Mode",     "Cluster", "Palette", "Weighted",  "Edge Detection"};
  // Set by every image tab reset: the dropper slots' countdowns (shared by
  // all tabs) and where a press on a dropper slot started.
  std::array<double, 20> imageDropperColInfoTimer{};
  double dropperColorsMouseX = -1, dropperColorsMouseY = -1;
  // Image tab tools: the dropper picked a colour not yet offered to the
  // recent colours.
  bool imageDropperCanAddCol = false;
};

}  // namespace tavrin
