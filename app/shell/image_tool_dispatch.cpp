// The tool switch: one case of the active tool per canvas-view call.
#include "shell/image_tool_dispatch.hpp"

#include "capture/capture_records.hpp"
#include "colorpicker/open_picker.hpp"
#include "image/tab/blocks.hpp"
#include "image/tools.hpp"
#include "shell/controller.hpp"

namespace tavrin {

// Each case hands the frame's input to one tool and returns, so a call runs at most one tool.
// Which records a tool receives is decided here, looked up through the current tabIndex.
void image_tool_dispatch(Controller& c, FrameInput& in) {
  switch (c.image[c.projectState.tabIndex].imageToolTypeIndex) {
    case kToolGrab: return image_tool_grab(c.imageState, c.image[c.projectState.tabIndex], in);
    case kToolReplaceColour: return image_tool_replace_colour(c.image[c.projectState.tabIndex], c.lib, in);
    case kToolLine: return image_tool_line(c.image[c.projectState.tabIndex], in);
    case kToolRectangle: return image_tool_rectangle(c.image[c.projectState.tabIndex], in);
    case kToolCircle: return image_tool_circle(c.image[c.projectState.tabIndex], in);
    case kToolPencil: return image_tool_pencil(active_image_records(c), c.schemes, c.settings, in);
    case kToolFill: return image_tool_fill(c.image[c.projectState.tabIndex], in);
    case kToolDropper: return image_tool_dropper(c.imageState, c.image[c.projectState.tabIndex], in);
    case kToolPalettePicker: {
      // The tool reports the palette entry to edit. Entry 0 is a real one, so the test below is
      // for a negative value, which leaves the picker closed.
      const int entry =
          image_tool_palette_picker(c.image[c.projectState.tabIndex], c.catalogue, c.schemes, c.settings, in);
      // The DMC toggle is read from the tab after the tool has run, so a change the tool made to
      // it already counts.
      if (entry >= 0) open_colour_picker(c.colorPicker, c.ui, c.image[c.projectState.tabIndex].imageToggleColorPickerDMC, entry, 1);
      return;
    }
    case kToolCrop: return image_tool_crop(c.image[c.projectState.tabIndex], c.schemes, c.settings, in);
    // Capture needs its own per-tab record beside the image, so the two are bundled with the
    // library for the same tab index.
    case kToolCapture: return image_tool_capture({c.image[c.projectState.tabIndex], c.capture[c.projectState.tabIndex], c.lib}, c.colorPicker, c.ui, c.catalogue, c.schemes, c.settings, in);
    case kToolSelect: return image_tool_select(c.image[c.projectState.tabIndex], in);
    case kToolMagicWand: return image_tool_magic_wand(active_image_records(c), c.ui, in);
    case kToolEraser: return image_tool_eraser(c.imageState, c.image[c.projectState.tabIndex], in);
    case kToolMagnifier: return image_tool_magnifier(c.image[c.projectState.tabIndex], c.catalogue, c.schemes, c.settings, in);
    case kToolDeconfetti: return image_tool_deconfetti(c.image[c.projectState.tabIndex], in);
    // An index without a case does nothing. The tool gate sets no cursor on the path that leads
    // here, so the cursor also stays as it was.
    default: return;
  }
}

}  // namespace tavrin
