// The help and close buttons of an open panel, and Escape, which leaves the
// panel as the close button does.
#include <string>
#include <vector>

#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/tab/art.hpp"
#include "image/tab/blocks.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/instance.hpp"
#include "shell/settings_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Draws the help and close buttons in the work area's top right corner and works out whether the
// user wants to leave the open panel. image_panel_buttons closes nothing itself: it returns true
// in the frame a close is requested, and its caller has to act on that. Help text comes from
// image_panel_help_pages, which chooses it by the tab's mode flags. A running job or an existing
// message box blocks both buttons and Escape alike. In the capture tool's Grid step a request
// opens a confirmation box and the result stays false.
constexpr const char* kExitCaptureText = "Are you sure you want to exit?###";

}  // namespace

// The flags are tested in this fixed order and the first one set wins, so if two modes were on at
// once only the earlier would be explained. A new mode needs its own branch here, or its help
// button does nothing when clicked.
std::vector<std::string> image_panel_help_pages(const ImageTab& t) {
  if (t.imageToggleEditColors)
    return {"The Edit Colors tool allows you to edit the color palette of an image.##Setting the slider to 30 "
            "regenerates the image with 30 colors.##You can regenerate an image with a maximum of 80 colors.##Click "
            "the Use DMC checkbox to toggle between regenerating the image with DMC or regular colors.##With DMC "
            "colors toggled, each color is checked against your current stash to see if you currently own it.##Click "
            "the Substitute Colors checkbox to substitute colors from your stash with colors that are similar.##Click "
            "on any color within the image to change it.##In the color list on the left, you can remove any color "
            "you don't like by clicking the red X."};
  if (t.imageToggleResample)
    return {"The Resample tool allows you to take an image and shrink it.##Resampling works differently than "
            "resizing as it uses various techniques to prioritize different details.##Set the slider to 1/2 to set "
            "the dimensions of the piece to 1/2 of the original.#Set the slider to 1/3 to set the dimensions of the "
            "piece to 1/3 of the original.##And so on.##You can resample your image using a wide variety of "
            "techniques. Use the one that best captures your image."};
  if (t.imageToggleCrop)
    return {"The Crop tool allows you to capture a subsection of an image.##You can set the size of your cropped "
            "image manually by using the Set Size button."};
  // The only mode with several pages: an introduction and one page for each of the three steps.
  // Adjacent literals join into one string, so the commas alone separate the pages; dropping one
  // merges two pages without a compile error.
  if (t.imageToggleCapture)
    return {"The Capture Chart tool is designed to let you capture your image out of a chart.##The tool works in "
            "three steps:##1.) Determine the charts stitch dimensions and borders.#2.) (Optional) Add back "
            "stitches.#3.) (Optional) Set the DMC colors of all stitches and back stitches.##Click and hold the mouse "
            "wheel or hold space to pan around the image.##Click the arrow button to continue.",
            "STEP 1:##STITCH DIMENSIONS AND BORDERS##Ensure the width / height dimensions are accurate. This is "
            "crucial for accurately capturing a chart.##When setting the border it's recommended you leave at least "
            "a 1 pixel wide margin.##Once you're finished, click Next.##With the borders and dimensions set "
            "correctly, Tavrin should automatically produce an#accurate recreation of the chart.##You can see it by "
            "clicking on the Preview checkbox.",
            "STEP 2:##BACK STITCH MODE: (Optional)##If your image contains back stitches, you can toggle Back Stitch "
            "Mode (the cursor will highlight yellow)#and you can click on back stitches to highlight them.## - Mouse "
            "Left: add back stitch# - SHIFT + Mouse Left: add back stitches to entire piece.# - CTRL + Mouse Left: "
            "trace back stitch.## - Mouse Right: remove back stitch.# - Mouse Right (click and drag): remove back "
            "stitch region.# - Mouse Right (hold): remove all back stitches.##Note that the back stitch tool works "
            "best where back stitches appear ABOVE the chart (ie continuous lines).##This tool does NOT work well on "
            "charts where continuous lines are broken (either with symbols or other#information or if the back "
            "stitch lines are unusually thick.",
            "STEP 3:##DMC MODE: (Optional)##You can toggle DMC MODE (the cursor will highlight green) and you can#"
            "click on stitches or highlighted yellow back stitches to substitute in DMC colors.##If you'd rather let "
            "Tavrin approximate the best DMC colors,#click on the Edit Colors button after capturing the image."};
  if (t.imageToggleSharpen)
    return {"The Sharpen tool allows you to make your image more crisp.##Edges will be more pronounced and details "
            "will be more clear."};
  if (t.imageToggleSaturation)
    return {"The Saturation tool allows you to make your image more or less saturated.##This will produce an image "
            "that has more vibrant or muted colors."};
  if (t.imageToggleBrightness) return {"The Brightness tool allows you to make your image brighter or darker."};
  if (t.imageToggleExportPng)
    return {"The Export Image button is used to export your image to PNG.##There are three variations:##1.) Large "
            "- If the image contains quarter stitches or back stitches, the image will be produced at 8x the normal "
            "dimensions to capture sub pixel information.#2.) Default - Removes fractional and back stitches and "
            "produces the image at it's normal dimensions.#3.) Approximate - Approximates only back stitching "
            "details and keeps the image at it's normal dimensions ."};
  if (t.imageToggleExportChart)
    return {"The Export Chart button is used to export your image to a PDF.##Click the Display DMC Info checkbox to "
            "see DMC information.##You can export your chart in black and white or color.##You can also export the "
            "chart as a singular image or as pages."};
  if (t.imageToggleResizeImage) return {"The Resize Image tool is used to shrink your image (as a percentage)."};
  if (t.imageToggleResizeCanvas)
    return {"The Resize Canvas tool is used to adjust your image and canvas size.##You can pan the image within the "
            "canvas by clicking (and hold) the mouse right button.##The maximum canvas size allowed is 500 x 500 px."};
  // With no listed mode on, the list is empty, and the caller must test for that before it takes
  // the first page.
  return {};
}

bool image_panel_buttons(const ImageTab& t, const ImageState& state, const SettingsState& settings, UiState& ui,
                         FrameInput& in) {
  // Read once, so drawing and input agree within the frame: the same value dims both buttons to
  // half opacity and blocks their clicks and Escape.
  const bool job = state.toggleDLLProcessing;
  const double alpha = job ? 0.5 : 1;
  // R is the view's right edge, its x plus its width, and T its top. A view at x 200 that is 800
  // wide gives R = 1000 and puts the help button at 901.
  const double R = view_get(0, kViewWorkArea) + view_get(2, kViewWorkArea), T = view_get(1, kViewWorkArea);
  // Serves as the help button's resting frame; frame 2 is its hovered look. The close button does
  // not follow the scheme and uses frames 0 and 1.
  const int scheme = static_cast<int>(settings.settingsToggleLightMode);
  const bool inWorkArea = program().cursorInWindow == kViewWorkArea;

  // A preview hides only the help button; the close button and Escape below keep working.
  if (!t.imageTogglePreview) {
    const rt::Sprite info = rt::sprite_find(kInfoButtonSprite);
    const double x = R - 99, w = rt::sprite_get_width(info), h = rt::sprite_get_height(info);
    rt::draw_sprite_ext(info, scheme, x, T, 1, 1, 0, rt::c_white, alpha);
    if (inWorkArea && !rt::instance_exists<o_messageBox>() && !job && pointer_in(x, T, x + w, T + h)) {
      in.widgetHovered = true;
      // Painted over the resting frame drawn just above. Full opacity is right here because this
      // branch is never reached during a job.
      rt::draw_sprite_ext(info, 2, x, T, 1, 1, 0, rt::c_white, 1);
      // The rectangle matches the hover test above; a change to the button's area has to be made
      // in both places.
      if (released_on(in, kViewWorkArea, x, T, x + w, T + h)) {
        const std::vector<std::string> pages = image_panel_help_pages(t);
        // The box opens on the first page and then receives the whole list, that page included.
        // show_message_box can yield null, in which case there is nothing to hand the pages to.
        if (!pages.empty())
          if (o_messageBox* box = show_message_box(ui, pages[0], messageBoxHelpInfo)) box->subRoutineInfoPages = pages;
      }
    }
  }

  const rt::Sprite close = rt::sprite_find(kCloseButtonSprite);
  // Placed flush with the right edge by the sprite's own width, unlike the help button's fixed
  // offset of 99.
  const double w = rt::sprite_get_width(close), h = rt::sprite_get_height(close), x = R - w;
  rt::draw_sprite_ext(close, 0, x, T, 1, 1, 0, rt::c_white, alpha);
  // The last capture step asks before leaving, from the button and from
  // Escape alike; a running job keeps its panel, whose result it delivers.
  const bool asks = t.imageToggleCapture && t.imageCaptureState == CaptureStep::Grid;
  // Both routes set this one flag, so Escape and a click in the same frame still make a single
  // request.
  bool closeRequested = false;
  // Escape does not depend on where the pointer is, whereas the click below needs it inside the
  // work area. The message box test keeps an Escape meant for a box from also closing the panel
  // under it.
  if (in.keyEscapeReleased && !rt::instance_exists<o_messageBox>() && !job) {
    // When asking, closeRequested stays false, so the caller leaves the panel open beneath the
    // question.
    if (asks)
      show_message_box(ui, kExitCaptureText, messageBoxExitCapture);
    else
      closeRequested = true;
  }
  if (inWorkArea && !job && !rt::instance_exists<o_messageBox>() && pointer_in(x, T, x + w, T + h)) {
    in.widgetHovered = true;
    rt::draw_sprite_ext(close, 1, x, T, 1, 1, 0, rt::c_white, 1);
    if (released_on(in, kViewWorkArea, x, T, x + w, T + h)) {
      if (asks)
        show_message_box(ui, kExitCaptureText, messageBoxExitCapture);
      else
        closeRequested = true;
    }
  }
  return closeRequested;
}

}  // namespace tavrin
