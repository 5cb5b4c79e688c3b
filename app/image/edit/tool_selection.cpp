// Tool selection: one setter per tool, the Add Text opener and the restore
// after a panel mode.
#include "addtext/image_tools_pending.hpp"
#include "image/edit/image_tools.hpp"
#include "image/image_view_entry.hpp"
#include "image/tools.hpp"
#include "lib/buffers.hpp"
#include "lib/surfaces.hpp"
#include "shell/controller.hpp"

namespace tavrin {

namespace {

ImageTab& active(Controller& c) { return c.image[c.projectState.tabIndex]; }

void all_layers(ImageTab& t) { t.imageDrawMainPartialBack = {true, false, false, false}; }
void main_layer(ImageTab& t) { t.imageDrawMainPartialBack = {false, true, false, false}; }

// From all layers back to the single layer remembered in
// imagePrevMainPartialBack; a single layer stays as it is.
void leave_all_layers(ImageTab& t) {
  if (!t.imageDrawMainPartialBack[0]) return;
  t.imageDrawMainPartialBack[0] = false;
  for (int i = 1; i <= 3; ++i) t.imageDrawMainPartialBack[i] = (i == t.imagePrevMainPartialBack);
}

void set_line_pencil(Controller& c, bool freehand) {
  active(c).imageToggleBackStitchDrawLinePencil = freehand;
  c.ui[c.projectState.tabIndex].GMS2ButtonState[0][1] = freehand ? 1 : 0;
}

// Puts down what floats and ends a back-stitch run.
void commit_floating(Controller& c, bool selection, bool wand) {
  if (selection) image_draw_select_surfaces_to_main_surface(c, true);
  if (wand) image_draw_magic_wand_surface_to_main_surface(c);
  image_end_back_stitch(c);
}

// Whether the tool is already active: the setter then does only its repeat
// action, commits nothing and resets nothing.
bool reselected(Controller& c, int tool) { return static_cast<int>(active(c).imageToolTypeIndex) == tool; }

// The rectangle and circle tools: chosen again, outline and filled
// alternate; chosen from another tool, they start a new shape on the
// full-stitch layer and keep their mode.
void set_shape_tool(Controller& c, int tool, ShapeFill ImageTab::*mode, ShapeState ImageTab::*state) {
  ImageTab& t = active(c);
  if (reselected(c, tool)) {
    t.*mode = t.*mode == ShapeFill::Outline ? ShapeFill::Filled : ShapeFill::Outline;
    return;
  }
  commit_floating(c, true, true);
  main_layer(t);
  t.*state = ShapeState::Waiting;
  t.imageToolTypeIndex = tool;
}

}  // namespace

void set_image_tool_type_replace(Controller& c) {
  if (reselected(c, kToolReplaceColour)) return;
  commit_floating(c, true, true);
  all_layers(active(c));
  active(c).imageToolTypeIndex = kToolReplaceColour;
}

void set_image_tool_type_line(Controller& c) {
  if (reselected(c, kToolLine)) return;
  commit_floating(c, true, true);
  ImageTab& t = active(c);
  main_layer(t);
  t.imageLineState = ShapeState::Waiting;
  t.imageToolTypeIndex = kToolLine;
}

void set_image_tool_type_pencil(Controller& c) {
  ImageTab& t = active(c);
  if (reselected(c, kToolPencil)) {
    if (t.imageDrawMainPartialBack[2] || t.imageDrawMainPartialBack[3]) {
      t.imagePrevMainPartialBack = 1;
      t.imageDrawMainPartialBack[1] = true;
      t.imageDrawMainPartialBack[2] = t.imageDrawMainPartialBack[3] = false;
      set_line_pencil(c, false);
    }
    return;
  }
  commit_floating(c, true, true);
  t.imagePencilEraserImageIndex = 0;
  leave_all_layers(t);
  t.imageDrawSize = 1;
  set_line_pencil(c, false);
  t.imageToolTypeIndex = kToolPencil;
}

void set_image_tool_type_magnifying_glass(Controller& c) {
  if (reselected(c, kToolMagnifier)) return;
  commit_floating(c, true, true);
  all_layers(active(c));
  active(c).imageToolTypeIndex = kToolMagnifier;
}

void set_image_tool_type_deconfetti(Controller& c) {
  if (reselected(c, kToolDeconfetti)) return;
  commit_floating(c, true, true);
  active(c).imageToolTypeIndex = kToolDeconfetti;
}

void set_image_tool_type_select(Controller& c) {
  ImageTab& t = active(c);
  if (reselected(c, kToolSelect)) {
    all_layers(t);
    return;
  }
  // A full-stitch piece left from before is discarded, not committed.
  commit_floating(c, false, true);
  t.surfImageSelectMainStitch.reset();
  t.buffImageSelectMainStitch.reset();
  t.imageSelectState = SelectState::Empty;
  t.imageSelectStartX = t.imageSelectStartY = -1;
  leave_all_layers(t);
  t.imageToolTypeIndex = kToolSelect;
}

void set_image_tool_type_magic_wand(Controller& c) {
  if (reselected(c, kToolMagicWand)) return;
  image_draw_select_surfaces_to_main_surface(c, true);
  ImageTab& t = active(c);
  // A region left from before is dropped without committing; a picture
  // buffer the clipboard holds stays the clipboard's.
  t.imageMagicWandState = MagicWandState::Empty;
  t.imageMagicWandTopLeftX = t.imageMagicWandTopLeftY = -1;
  for (rt::Buffer* b : {&t.buffImageMagicWandBase, &t.buffImageMagicWandOutline}) {
    if (!image_magic_wand_buffer_is_copied(c, *b)) delete_buffer(*b);
    *b = rt::Buffer::none();
  }
  t.surfImageMagicWandBase.reset();
  t.surfImageMagicWandOutline.reset();
  image_end_back_stitch(c);
  all_layers(t);
  t.imageToolTypeIndex = kToolMagicWand;
}

void set_image_tool_type_bucket(Controller& c) {
  if (reselected(c, kToolFill)) return;
  commit_floating(c, true, true);
  all_layers(active(c));
  active(c).imageToolTypeIndex = kToolFill;
}

void set_image_tool_type_dropper(Controller& c) {
  if (reselected(c, kToolDropper)) return;
  commit_floating(c, true, true);
  all_layers(active(c));
  active(c).imageToolTypeIndex = kToolDropper;
}

void set_image_tool_type_grab(Controller& c) {
  if (reselected(c, kToolGrab)) return;
  // Nothing is committed: a selection or region keeps floating while the
  // canvas is panned.
  ImageTab& t = active(c);
  t.imagePrevToolTypeIndex = t.imageToolTypeIndex;
  image_end_back_stitch(c);
  t.imageToolTypeIndex = kToolGrab;
}

void set_image_tool_type_crop(Controller& c) {
  if (reselected(c, kToolCrop)) return;
  commit_floating(c, true, true);
  image_reset_view(c);
  active(c).imageToolTypeIndex = kToolCrop;
}

void set_image_tool_type_capture(Controller& c) {
  if (reselected(c, kToolCapture)) return;
  commit_floating(c, true, true);
  image_reset_view(c);
  ImageTab& t = active(c);
  t.imageToggleCapturePreview = false;
  t.imageCaptureGridCellSliderCircleRelativeX.fill(0);
  t.imageCaptureGridCellValue.fill(0);
  t.imageCaptureGridCellSliderLatched.fill(false);
  t.imageToolTypeIndex = kToolCapture;
}

void set_image_tool_type_eraser(Controller& c) {
  ImageTab& t = active(c);
  if (reselected(c, kToolEraser)) {
    all_layers(t);
    return;
  }
  commit_floating(c, true, true);
  t.imagePencilEraserImageIndex = 1;
  t.imageDrawSize = 1;
  leave_all_layers(t);
  t.imageToolTypeIndex = kToolEraser;
}

void set_image_tool_type_rectangle(Controller& c) {
  set_shape_tool(c, kToolRectangle, &ImageTab::imageToolTypeRectangleMode, &ImageTab::imageRectangleState);
}

void set_image_tool_type_circle(Controller& c) {
  set_shape_tool(c, kToolCircle, &ImageTab::imageToolTypeCircleMode, &ImageTab::imageCircleState);
}

void set_image_tool_type_add_text(Controller& c) {
  commit_floating(c, true, true);
  show_message_box_create_add_text(c);
}

void set_tool_type_to_prev_start_tool_type(Controller& c, bool start) {
  ImageTab& t = active(c);
  t.imageToolTypeIndex = start ? t.imageStartToolTypeIndex : t.imagePrevToolTypeIndex;
}

}  // namespace tavrin
