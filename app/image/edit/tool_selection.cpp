// Tool selection: one setter per tool, Add Text's put-down before its dialog
// opens and the restore after a panel mode.
#include "image/edit/image_tools.hpp"
#include "image/back_stitch_segments.hpp"
#include "image/image_records.hpp"
#include "image/view_fit.hpp"
#include "image/tools.hpp"
#include "lib/buffers.hpp"
#include "lib/surfaces.hpp"
#include "ui/ui_state.hpp"

namespace tavrin {

namespace {

void all_layers(ImageTab& t) { t.imageDrawMainPartialBack = {true, false, false, false}; }
void main_layer(ImageTab& t) { t.imageDrawMainPartialBack = {false, true, false, false}; }

// From all layers back to the single layer remembered in
// imagePrevMainPartialBack; a single layer stays as it is.
void leave_all_layers(ImageTab& t) {
  if (!t.imageDrawMainPartialBack[0]) return;
  t.imageDrawMainPartialBack[0] = false;
  for (int i = 1; i <= 3; ++i) t.imageDrawMainPartialBack[i] = (i == t.imagePrevMainPartialBack);
}

void set_line_pencil(ImageRecords r, bool freehand) {
  r.tab.imageToggleBackStitchDrawLinePencil = freehand;
  r.ui.GMS2ButtonState[0][1] = freehand ? 1 : 0;
}

// Puts down what floats and ends a back-stitch run.
void commit_floating(ImageRecords r, bool selection, bool wand) {
  if (selection) image_draw_select_surfaces_to_main_surface(r.tab, true);
  if (wand) image_draw_magic_wand_surface_to_main_surface(r.tab);
  image_end_back_stitch(r.tab, r.state);
}

// Whether the tool is already active: the setter then does only its repeat
// action, commits nothing and resets nothing.
bool reselected(const ImageTab& t, int tool) { return static_cast<int>(t.imageToolTypeIndex) == tool; }

// The rectangle and circle tools: chosen again, outline and filled
// alternate; chosen from another tool, they start a new shape on the
// full-stitch layer and keep their mode.
void set_shape_tool(ImageRecords r, int tool, ShapeFill ImageTab::*mode, ShapeState ImageTab::*state) {
  ImageTab& t = r.tab;
  if (reselected(r.tab, tool)) {
    t.*mode = t.*mode == ShapeFill::Outline ? ShapeFill::Filled : ShapeFill::Outline;
    return;
  }
  commit_floating(r, true, true);
  main_layer(t);
  t.*state = ShapeState::Waiting;
  t.imageToolTypeIndex = tool;
}

}  // namespace

void set_image_tool_type_replace(ImageRecords r) {
  if (reselected(r.tab, kToolReplaceColour)) return;
  commit_floating(r, true, true);
  all_layers(r.tab);
  r.tab.imageToolTypeIndex = kToolReplaceColour;
}

void set_image_tool_type_line(ImageRecords r) {
  if (reselected(r.tab, kToolLine)) return;
  commit_floating(r, true, true);
  ImageTab& t = r.tab;
  main_layer(t);
  t.imageLineState = ShapeState::Waiting;
  t.imageToolTypeIndex = kToolLine;
}

void set_image_tool_type_pencil(ImageRecords r) {
  ImageTab& t = r.tab;
  if (reselected(r.tab, kToolPencil)) {
    if (t.imageDrawMainPartialBack[2] || t.imageDrawMainPartialBack[3]) {
      t.imagePrevMainPartialBack = 1;
      t.imageDrawMainPartialBack[1] = true;
      t.imageDrawMainPartialBack[2] = t.imageDrawMainPartialBack[3] = false;
      set_line_pencil(r, false);
    }
    return;
  }
  commit_floating(r, true, true);
  t.imagePencilEraserImageIndex = 0;
  leave_all_layers(t);
  t.imageDrawSize = 1;
  set_line_pencil(r, false);
  t.imageToolTypeIndex = kToolPencil;
}

void set_image_tool_type_magnifying_glass(ImageRecords r) {
  if (reselected(r.tab, kToolMagnifier)) return;
  commit_floating(r, true, true);
  all_layers(r.tab);
  r.tab.imageToolTypeIndex = kToolMagnifier;
}

void set_image_tool_type_deconfetti(ImageRecords r) {
  if (reselected(r.tab, kToolDeconfetti)) return;
  commit_floating(r, true, true);
  r.tab.imageToolTypeIndex = kToolDeconfetti;
}

void set_image_tool_type_select(ImageRecords r) {
  ImageTab& t = r.tab;
  if (reselected(r.tab, kToolSelect)) {
    all_layers(t);
    return;
  }
  // A full-stitch piece left from before is discarded, not committed.
  commit_floating(r, false, true);
  t.surfImageSelectMainStitch.reset();
  t.buffImageSelectMainStitch.reset();
  t.imageSelectState = SelectState::Empty;
  t.imageSelectStartX = t.imageSelectStartY = -1;
  leave_all_layers(t);
  t.imageToolTypeIndex = kToolSelect;
}

void set_image_tool_type_magic_wand(ImageRecords r) {
  if (reselected(r.tab, kToolMagicWand)) return;
  image_draw_select_surfaces_to_main_surface(r.tab, true);
  ImageTab& t = r.tab;
  // A region left from before is dropped without committing; a picture
  // buffer the clipboard holds stays the clipboard's.
  t.imageMagicWandState = MagicWandState::Empty;
  t.imageMagicWandTopLeftX = t.imageMagicWandTopLeftY = -1;
  for (rt::Buffer* b : {&t.buffImageMagicWandBase, &t.buffImageMagicWandOutline}) {
    if (!image_magic_wand_buffer_is_copied(t, *b)) delete_buffer(*b);
    *b = rt::Buffer::none();
  }
  t.surfImageMagicWandBase.reset();
  t.surfImageMagicWandOutline.reset();
  image_end_back_stitch(r.tab, r.state);
  all_layers(t);
  t.imageToolTypeIndex = kToolMagicWand;
}

void set_image_tool_type_bucket(ImageRecords r) {
  if (reselected(r.tab, kToolFill)) return;
  commit_floating(r, true, true);
  all_layers(r.tab);
  r.tab.imageToolTypeIndex = kToolFill;
}

void set_image_tool_type_dropper(ImageRecords r) {
  if (reselected(r.tab, kToolDropper)) return;
  commit_floating(r, true, true);
  all_layers(r.tab);
  r.tab.imageToolTypeIndex = kToolDropper;
}

void set_image_tool_type_grab(ImageRecords r) {
  if (reselected(r.tab, kToolGrab)) return;
  // Nothing is committed: a selection or region keeps floating while the
  // canvas is panned.
  ImageTab& t = r.tab;
  t.imagePrevToolTypeIndex = t.imageToolTypeIndex;
  image_end_back_stitch(r.tab, r.state);
  t.imageToolTypeIndex = kToolGrab;
}

void set_image_tool_type_crop(ImageRecords r) {
  if (reselected(r.tab, kToolCrop)) return;
  commit_floating(r, true, true);
  image_reset_view(r.tab, r.project, r.exports);
  r.tab.imageToolTypeIndex = kToolCrop;
}

void set_image_tool_type_capture(ImageRecords r) {
  if (reselected(r.tab, kToolCapture)) return;
  commit_floating(r, true, true);
  image_reset_view(r.tab, r.project, r.exports);
  ImageTab& t = r.tab;
  t.imageToggleCapturePreview = false;
  t.imageCaptureGridCellSliderCircleRelativeX.fill(0);
  t.imageCaptureGridCellValue.fill(0);
  t.imageCaptureGridCellSliderLatched.fill(false);
  t.imageToolTypeIndex = kToolCapture;
}

void set_image_tool_type_eraser(ImageRecords r) {
  ImageTab& t = r.tab;
  if (reselected(r.tab, kToolEraser)) {
    all_layers(t);
    return;
  }
  commit_floating(r, true, true);
  t.imagePencilEraserImageIndex = 1;
  t.imageDrawSize = 1;
  leave_all_layers(t);
  t.imageToolTypeIndex = kToolEraser;
}

void set_image_tool_type_rectangle(ImageRecords r) {
  set_shape_tool(r, kToolRectangle, &ImageTab::imageToolTypeRectangleMode, &ImageTab::imageRectangleState);
}

void set_image_tool_type_circle(ImageRecords r) {
  set_shape_tool(r, kToolCircle, &ImageTab::imageToolTypeCircleMode, &ImageTab::imageCircleState);
}

void set_image_tool_type_add_text(ImageRecords r) { commit_floating(r, true, true); }

void set_tool_type_to_prev_start_tool_type(ImageTab& t, bool start) {
  t.imageToolTypeIndex = start ? t.imageStartToolTypeIndex : t.imagePrevToolTypeIndex;
}

}  // namespace tavrin
