// The PDF page browser of the home screen's work area.
#include "shell/openers.hpp"
#include "shell/pdf_browser.hpp"

#include <algorithm>
#include <vector>

#include "dialogs/message_box.hpp"
#include "ext/pdf_extract.hpp"
#include "image/release.hpp"
#include "lib/debug_log.hpp"
#include "lib/program_state.hpp"
#include "lib/spinner.hpp"
#include "lib/views.hpp"
#include "page_image/page_image_reader.hpp"
#include "project/open_file.hpp"
#include "shell/open_image_tab.hpp"
#include "rt/buffer.hpp"
#include "rt/dialogs.hpp"
#include "rt/ds.hpp"
#include "rt/error.hpp"
#include "rt/files.hpp"
#include "rt/game.hpp"
#include "rt/graphics.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "shell/controller.hpp"
#include "shell/home_screen.hpp"
#include "shell/settings_page.hpp"
#include "shell/startup_files.hpp"
#include "ui/cursor.hpp"
#include "shell/layout.hpp"
#include "ui/layout.hpp"
#include "ui/pills.hpp"
#include "ui/toast.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

constexpr int kGrabCursor = 5;
constexpr double kPillMargin = 10;
constexpr double kBrowserPill = 0;

// Looks up palette entry k under the present schemes and settings at each call, so nothing here
// holds on to an old colour after a settings change.
rt::Colour role(const Controller& c, int k) {
  return rt::Colour(static_cast<uint32_t>(palette_colour(c.schemes, c.settings, k)));
}

bool cursor_in_window() { return program().cursorInWindow > 0.5; }

// A snapshot of the work area's rectangle, read from the view when the object is made.
// pdf_browser_draw makes one per call and passes it on, so all parts of a frame are laid out
// against the same rectangle.
struct WorkArea {
  double x = view_get(0, kViewWorkArea), y = view_get(1, kViewWorkArea);
  double w = view_get(2, kViewWorkArea), h = view_get(3, kViewWorkArea);
  double r() const { return x + w; }
};

int64_t page_count(const Controller& c) { return rt::ds_list_size(c.home.listExtractPdfImages); }

// The list holds buffer ids as plain numbers, as load_pdf_pages stored them. An entry that is not
// a number gives none; the handle returned does not own the buffer.
rt::Buffer page_buffer(const Controller& c, int64_t index) {
  const rt::Value v = rt::ds_list_find_value(c.home.listExtractPdfImages, index);
  return rt::is_number(v) ? rt::Buffer(static_cast<int32_t>(rt::as_number(v))) : rt::Buffer::none();
}

// Both sizes are asked of the surface itself, so callers must make sure that it exists.
double page_width(Controller& c) { return rt::surface_get_width(c.home.surfNoneExtractPdfImagesPage); }
double page_height(Controller& c) { return rt::surface_get_height(c.home.surfNoneExtractPdfImagesPage); }

// Half of the space left over goes on each side: an area 1000 wide with a page of 400 at zoom 2
// leaves 200, so the page starts 100 in. For a page larger than the area the leftover is negative
// and the page sticks out evenly. The zoom must be set before the call.
void centre_page(Controller& c, const WorkArea& v) {
  HomeState& h = c.home;
  const double zoom = h.extractPdfImagesZoomableZoomVal;
  h.noneZoomableStitchTopLeftX = v.x + (v.w - page_width(c) * zoom) * 0.5;
  h.noneZoomableStitchTopLeftY = v.y + (v.h - page_height(c) * zoom) * 0.5;
}

// Restores the tab kind shown before the PDF was opened, with its toolbar and
// layout, and closes the browser.
void return_to_previous_kind(Controller& c) {
  // The kind is put back first, because the toolbar is chosen from it.
  ProjectState& p = c.projectState;
  p.targetFileTypeIndex = p.prevTargetFileTypeIndex;
  set_ui_buttons(c.ui, static_cast<int>(p.targetFileTypeIndex));
  adjust_screen_size_for_clarity(c);
  c.home.toggleExtractPdfImages = false;
}

// Applies one frame of input to the page's place and zoom: the wheel scales the zoom, a drag moves
// the page, the zoom is then held to its limits, and last the page is shifted to suit a changed
// zoom.
void zoom_and_pan(Controller& c, const HomeInput& in, const WorkArea& v) {
  HomeState& h = c.home;
  // A reference, so each change below goes straight into the state; old keeps the value from
  // before this frame.
  double& zoom = h.extractPdfImagesZoomableZoomVal;
  const double old = zoom;
  bool changed = false;
  if (in.wheelUp) {
    zoom *= kPdfZoomStep;
    changed = true;
  }
  if (in.wheelDown) {
    zoom /= kPdfZoomStep;
    changed = true;
  }
  const double mx = rt::mouse_x(), my = rt::mouse_y();
  // A press notes where on the page the cursor took hold. While the button stays down the page is
  // placed from that offset, so it follows the cursor without jumping to it.
  if (in.pressed || in.middlePressed) {
    h.noneCanMoveZoomableStitch = true;
    h.noneZoomableStitchTopLeftXOffset = mx - h.noneZoomableStitchTopLeftX;
    h.noneZoomableStitchTopLeftYOffset = my - h.noneZoomableStitchTopLeftY;
  } else if (in.held || in.middleHeld) {
    // A button that is held without its press having been seen here moves nothing.
    if (h.noneCanMoveZoomableStitch) {
      h.noneZoomableStitchTopLeftX = mx - h.noneZoomableStitchTopLeftXOffset;
      h.noneZoomableStitchTopLeftY = my - h.noneZoomableStitchTopLeftYOffset;
    }
  } else {
    h.noneCanMoveZoomableStitch = false;
  }
  // The upper bound wins over a fit zoom above it.
  zoom = std::min(std::max(zoom, h.noneZoomableMinZoomVal), kPdfMaxZoom);
  // Without a surface (lost, or a page switch) the next build centres it.
  if (changed && zoom == h.noneZoomableMinZoomVal && rt::surface_exists(h.surfNoneExtractPdfImagesPage))
    centre_page(c, v);
  // Finds the page point under the cursor at the old zoom and moves the corner so that the point
  // stays there. With the cursor at 300, the corner at 100 and the zoom going from 1 to 2, the
  // point is 200 and the new corner is 300 - 400 = -100. A zoom that the limits held at its old
  // value shifts nothing.
  if (zoom != old) {
    const double rx = (mx - h.noneZoomableStitchTopLeftX) / old, ry = (my - h.noneZoomableStitchTopLeftY) / old;
    h.noneZoomableStitchTopLeftX = mx - rx * zoom;
    h.noneZoomableStitchTopLeftY = my - ry * zoom;
  }
}

// The page shown's buffer (the index kept inside the pages), none without pages.
rt::Buffer shown_page(Controller& c) {
  HomeState& h = c.home;
  const int64_t n = page_count(c);
  // Without pages the upper bound below would be -1, under the lower one, which std::clamp does
  // not allow.
  if (n == 0) return rt::Buffer::none();
  // The clamped index is written back, so the state itself never stays outside the pages after
  // this call.
  h.noneExtractPdfsPageIndex = std::clamp<double>(h.noneExtractPdfsPageIndex, 0, static_cast<double>(n - 1));
  const rt::Buffer page = page_buffer(c, static_cast<int64_t>(h.noneExtractPdfsPageIndex));
  // The list can name a buffer that no longer exists; callers then see none, as they do without
  // pages.
  return rt::buffer_exists(page) ? page : rt::Buffer::none();
}

// Reads one side of the page from the head of its buffer: the width is at byte 0 and the height at
// byte 4, each an unsigned 32-bit number.
double page_side(rt::Buffer page, int64_t at) {
  return rt::as_number(rt::buffer_peek(page, at, rt::buffer_u32));
}

// Why the page shown cannot be made into a surface, from its size; "" when
// its size fits.
std::string shown_page_size_refusal(Controller& c) {
  const rt::Buffer page = shown_page(c);
  // No page is no refusal: callers take the empty text to mean that the size is no obstacle, not
  // that there is a page.
  if (page.is_none()) return "";
  return picture_size_reason(static_cast<int64_t>(page_side(page, 0)),
                             static_cast<int64_t>(page_side(page, 4)));
}

// The surface of the page shown, made from its buffer, fitted and centred.
// A page whose size no surface can take is not tried.
void build_page_surface(Controller& c, const WorkArea& v) {
  HomeState& h = c.home;
  const rt::Buffer page = shown_page(c);
  if (page.is_none() || !shown_page_size_refusal(c).empty()) return;
  const double w = page_side(page, 0), ht = page_side(page, 4);
  try {
    h.surfNoneExtractPdfImagesPage = rt::surface_create(static_cast<int>(w), static_cast<int>(ht));
    // The pixels start behind the head that holds the sides, hence the offset.
    rt::buffer_set_surface(page, h.surfNoneExtractPdfImagesPage, TAVRIN_PDF_PAGE_FILE_PIXELS);
  } catch (const rt::Error& e) {
    // If the copy failed after the surface was made, this drops the surface, so that no blank page
    // is taken for the real one.
    h.surfNoneExtractPdfImagesPage.reset();
    debug(c.lib, {"PDF", std::string("Couldn't make the page surface: ") + e.what()});
    return;
  }
  // The smaller ratio makes both sides fit: an area of 1000 x 600 and a page of 2000 x 3000 give
  // 0.5 and 0.2, so the zoom is 0.2. A page smaller than the area is enlarged.
  h.extractPdfImagesZoomableZoomVal = std::min(v.w / w, v.h / ht);
  // The fit zoom is also the lower limit that zoom_and_pan holds to.
  h.noneZoomableMinZoomVal = h.extractPdfImagesZoomableZoomVal;
  centre_page(c, v);
  h.noneZoomableStitchTopLeftXOffset = h.noneZoomableStitchTopLeftYOffset = 0;
}

// Switches pages by dropping the surface: pdf_browser_draw finds none and builds that of the new
// index. The alpha of 0 makes the new page fade in from the start.
void show_page(Controller& c, double index) {
  c.home.surfNoneExtractPdfImagesPage.reset();
  c.home.noneExtractPdfsPageIndex = index;
  c.projectState.noneExtractPdfsPageAlpha = 0;
}

// Imports the page shown as a new image tab. False when no tab could be made:
// the pages are gone and the browser is closed either way.
bool import_page(Controller& c) {
  HomeState& h = c.home;
  loading_wheel_start(c.lib);
  // Closing the browser here also tells pdf_browser_draw to leave out the info panel and the close
  // box for the rest of the frame.
  h.toggleExtractPdfImages = false;
  const rt::Surface page = h.surfNoneExtractPdfImagesPage;
  // The sprite takes its own copy of the pixels, so it has to be made before the pages are cleared
  // below.
  const rt::Sprite sprite =
      rt::sprite_create_from_surface(page, 0, 0, rt::surface_get_width(page), rt::surface_get_height(page), false,
                                     false, 0, 0);
  image_clear_pdf_pages(c.home);
  std::string name = project_name_from_path(c.projectState.nonePdfFileName);
  // A name the project files cannot take falls back as an empty one does.
  if (!project_name_problem(name).empty()) name = "Untitled";
  // Without a sprite no tab is tried. Otherwise image_import_file_from_sprite deletes the sprite
  // whether it succeeds or fails, so there is nothing to free here.
  const bool made = !sprite.is_none() &&
                    register_new_tab(c, kTabImage, unique_project_name(c, name, kTabImage),
                                     [&] { return image_import_file_from_sprite(c, sprite); });
  if (!made) {
    rt::show_message(kPdfImportFailed);
    loading_wheel_stop();
    return false;
  }
  display_toast_message(c.ui, kPdfImported, 240);
  loading_wheel_stop();
  return true;
}

// A pill of the control panel: true when it was clicked.
bool panel_button(Controller& c, HomeInput& in, const std::string& label, double x, double y, bool dimmed) {
  const bool over = draw_gms2_toggle_global_button(c.schemes, c.settings, kBrowserPill, x, y, label, label, kPillMargin, dimmed);
  // The pill is drawn in any case, but it does not react while the info panel lies over it or the
  // cursor is outside the window.
  if (!over || c.projectState.noneDrawInfoPanel || !cursor_in_window()) return false;
  // Noted for pdf_browser_cursor, which shows the hand. The click counts when the button is let
  // go, not when it is pressed.
  in.hover = true;
  return in.released;
}

// Returns false when an import failed.
bool draw_control_panel(Controller& c, HomeInput& in, const WorkArea& v) {
  const rt::Colour fill = role(c, 1);
  rt::draw_set_alpha(1);
  rt::draw_roundrect_colour_ext(v.r() - 167, v.y - 20, v.r() + 15, v.y + 185, 15, 15, fill, fill, false);
  // Keeps the grab cursor away while the mouse is over the panel but not on a pill.
  if (rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), v.r() - 167, v.y - 20, v.r() + 15, v.y + 185))
    in.overPanel = true;
  const bool busy = c.imageState.toggleDLLProcessing;
  const int64_t n = page_count(c);
  // Read once, so that both page pills step from the index the frame began with.
  const double index = c.home.noneExtractPdfsPageIndex;
  const bool single = n == 1;
  // The pages go round: of five, Previous on index 0 leads to 4 and Next on 4 leads to 0. The test
  // of n keeps an empty list from giving index -1.
  if (panel_button(c, in, "Previous", v.r() - 79, v.y + 63, busy || single) && n > 0)
    show_page(c, index <= 0 ? static_cast<double>(n - 1) : index - 1);
  if (panel_button(c, in, "Next", v.r() - 52, v.y + 107, busy || single) && n > 0)
    show_page(c, index >= static_cast<double>(n - 1) ? 0 : index + 1);
  // A page too large for a surface cannot be imported: its pill is dimmed.
  if (panel_button(c, in, "Import PDF Image", v.r() - 149, v.y + 151,
                   busy || !shown_page_size_refusal(c).empty()) &&
      rt::surface_exists(c.home.surfNoneExtractPdfImagesPage))
    return import_page(c);
  // True covers a frame without any click as well; only a failed import gives false.
  return true;
}

void draw_information(Controller& c, HomeInput& in, const WorkArea& v) {
  const bool busy = c.imageState.toggleDLLProcessing;
  bool& panel = c.projectState.noneDrawInfoPanel;
  const rt::Sprite info = rt::sprite_find(kInfoButtonSprite);
  if (rt::sprite_exists(info)) {
    const double x = v.r() - 97, y = v.y;
    const double w = rt::sprite_get_width(info), h = rt::sprite_get_height(info);
    rt::draw_sprite_ext(info, c.settings.settingsToggleLightMode, x, y, 1, 1, 0, rt::Colour(0xFFFFFF),
                        1 - 0.5 * (busy ? 1 : 0));
    // The button reacts only while the panel is closed. The panel is closed again by the close
    // box.
    if (cursor_in_window() && !busy && !panel && rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), x, y, x + w, y + h)) {
      in.hover = true;
      rt::draw_set_colour(rt::Colour(0x000000));
      rt::draw_set_alpha(0.8);
      rt::draw_rectangle(x, y, x + w, y + h, false);
      rt::draw_set_alpha(1);
      if (in.pressed) panel = true;
    }
  }
  // Drawn after the control panel, the information covers it along with the page. The close box is
  // drawn later still and so stays within reach.
  if (!panel) return;
  rt::draw_set_colour(role(c, 0));
  rt::draw_set_alpha(1);
  rt::draw_rectangle(v.x, v.y, v.r(), v.y + v.h, false);
  rt::draw_set_colour(role(c, 3));
  // Each # becomes a line break, so ## leaves an empty line between paragraphs.
  rt::draw_text(v.x + 5, v.y + 5,
                rt::string_hash_to_newline(
                    "Tavrin detects chart images from a PDF and attempts to stitch them together.##If you're looking "
                    "to import a chart, make sure you import the image that is a flat complete image.##After "
                    "importing you'll need to click Capture Chart to finish capturing the image.##If you find that "
                    "your chart is not adequately stitched together, please contact " +
                    std::string(kSupportEmail) + " with the included PDF."));
}

// One box with two uses: with the information open a click closes only that, and the next click
// closes the browser and drops its pages.
void draw_close_box(Controller& c, HomeInput& in, const WorkArea& v) {
  const bool busy = c.imageState.toggleDLLProcessing;
  const rt::Sprite box = rt::sprite_find(kCloseButtonSprite);
  if (!rt::sprite_exists(box)) return;
  const double w = rt::sprite_get_width(box), h = rt::sprite_get_height(box);
  const double x = v.r() - w, y = v.y;
  const rt::Colour white(0xFFFFFF);
  rt::draw_sprite_ext(box, 0, x, y, 1, 1, 0, white, 1 - 0.5 * (busy ? 1 : 0));
  // During an extraction the box is drawn at half strength and takes no clicks, so the browser
  // cannot be closed under a running job.
  if (!cursor_in_window() || busy || !rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), x, y, x + w, y + h)) return;
  in.hover = true;
  rt::draw_sprite_ext(box, 1, x, y, 1, 1, 0, white, 1);
  if (!in.released) return;
  if (c.projectState.noneDrawInfoPanel) {
    c.projectState.noneDrawInfoPanel = false;
    return;
  }
  loading_wheel_start(c.lib);
  image_clear_pdf_pages(c.home);
  return_to_previous_kind(c);
  loading_wheel_stop();
}

}  // namespace

// Reads a page file straight into a new buffer that the caller then owns. On failure it returns
// none, and a buffer already made is freed by its owner b.
rt::Buffer load_page_image_file(const std::string& path, std::string* error) {
  Owned<rt::Buffer> b;
  page_image::PageHeader header;
  // The reader asks the callback for memory once it knows the size, and the callback makes the
  // buffer and lends out its address.
  const bool read = page_image::read_page_file(
      path,
      [&b](std::size_t size) -> uint8_t* {
        try {
          b = rt::buffer_create(static_cast<int64_t>(size), rt::buffer_fixed, 1);
        } catch (const rt::Error&) {
          // A failed allocation is passed on as a null pointer, so that no exception travels
          // through the reader.
          return nullptr;
        }
        return static_cast<uint8_t*>(rt::buffer_get_address(b));
      },
      header, error);
  if (!read) return rt::Buffer::none();
  // The reader wrote through a bare address, so the buffer has to be told that its bytes are now
  // filled.
  rt::buffer_mark_written(b, 0, rt::buffer_get_size(b));
  return b.release();
}

// Appends to the list and does not empty it, so the caller clears the old pages first.
void load_pdf_pages(Controller& c, const std::string& folder) {
  std::vector<std::string> names;
  for (std::string n = rt::file_find_first(folder + "*" TAVRIN_PDF_PAGE_FILE_EXTENSION); !n.empty();
       n = rt::file_find_next())
    names.push_back(n);
  rt::file_find_close();
  // The search promises no order, so the names are sorted. They compare as text, where "10" comes
  // before "2": page order depends on numbers of equal length in the names.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    std::string why;
    const rt::Buffer page = load_page_image_file(folder + n, &why);
    // A page that cannot be read is logged and left out; the others still load.
    if (page.is_none()) {
      debug(c.lib, {"PDF", "Skipped page file " + n + ": " + why});
      continue;
    }
    // Only the id goes into the list, which from here on stands for the buffer; page_buffer turns
    // it back into a handle.
    rt::ds_list_add(c.home.listExtractPdfImages, static_cast<double>(page.id));
  }
}

// Asks once per call how the extraction is going. 1 means done and -1 failed; with any other value
// nothing changes and the next call asks again.
void pdf_browser_poll(Controller& c) {
  HomeState& h = c.home;
  // Only the browser's own job: a flag left by another job is not an
  // extraction.
  if (!h.toggleExtractPdfImages || !c.imageState.toggleDLLProcessing) return;
  // The extraction runs on the library's thread: the frames go on until it ends.
  rt::frame_keep_drawing();
  // An unbound poll counts as a failed extraction.
  const double progress = ext_extract_pdf_images_poll.bound() ? ext_extract_pdf_images_poll() : -1;
  if (progress == 1) {
    // load_pdf_pages appends, so without this the pages of the last PDF would stay in front of the
    // new ones.
    image_clear_pdf_pages(c.home);
    load_pdf_pages(c, rt::game_save_id() + kPdfWorkFolder);
    if (page_count(c) > 0) {
      h.noneExtractPdfsPageIndex = 0;
    } else {
      show_message_box(c.ui, kPdfNoImagesText, messageBoxPdfImportFailed);
      h.toggleExtractPdfImages = false;
    }
    loading_wheel_stop();
    // With this flag down, polling stops and pdf_browser_draw begins to show pages.
    c.imageState.toggleDLLProcessing = false;
  } else if (progress == -1) {
    image_clear_pdf_pages(c.home);
    loading_wheel_stop();
    rt::show_message(kPdfExtractFailed);
    // Needed because open_pdf had already switched the kind and the toolbar when the job began.
    return_to_previous_kind(c);
    c.imageState.toggleDLLProcessing = false;
  }
}

// Draws the browser and handles its input in one pass, from back to front: page, control panel,
// information, close box. False means that an import failed.
bool pdf_browser_draw(Controller& c, HomeInput& in) {
  HomeState& h = c.home;
  const WorkArea v;
  if (!c.imageState.toggleDLLProcessing) {
    // At -1 the zoom has not been fitted to a page, so there is nothing to scale or move.
    if (h.extractPdfImagesZoomableZoomVal != -1 && cursor_in_window()) zoom_and_pan(c, in, v);
    if (rt::surface_exists(h.surfNoneExtractPdfImagesPage)) {
      double& alpha = c.projectState.noneExtractPdfsPageAlpha;
      // One step per drawn frame, from the 0 that show_page and open_pdf set.
      if (alpha < 1) alpha += kPdfFadeStep;
      const double zoom = h.extractPdfImagesZoomableZoomVal;
      const double x = h.noneZoomableStitchTopLeftX, y = h.noneZoomableStitchTopLeftY;
      // Smoothing is switched on for the scaled page alone and off again, because the setting
      // would apply to whatever is drawn next.
      rt::gpu_set_texfilter(true);
      rt::draw_surface_ext(h.surfNoneExtractPdfImagesPage, x, y, zoom, zoom, 0, rt::Colour(0xFFFFFF), alpha);
      rt::gpu_set_texfilter(false);
      rt::draw_set_colour(rt::Colour(0x000000));
      rt::draw_set_alpha(1);
      rt::draw_rectangle(x, y, x + page_width(c) * zoom, y + page_height(c) * zoom, true);
    } else {
      // Builds the surface in this frame; the page itself appears in the next one. The same path
      // restores a surface that was lost.
      build_page_surface(c, v);
      // A page too large for a surface says so in its place.
      if (const std::string why = shown_page_size_refusal(c); !why.empty()) {
        rt::draw_set_halign(rt::fa_center);
        rt::draw_set_valign(rt::fa_middle);
        rt::draw_set_colour(role(c, 3));
        rt::draw_set_alpha(1);
        rt::draw_text(v.x + v.w * 0.5, v.y + v.h * 0.5,
                      rt::string_hash_to_newline(std::string(kPdfPageTooLarge) + "#" + why));
        // Alignment is shared drawing state: left centred, it would shift the texts drawn after
        // this.
        rt::draw_set_halign(rt::fa_left);
        rt::draw_set_valign(rt::fa_top);
      }
    }
  }
  if (!draw_control_panel(c, in, v)) return false;
  // An import that worked has closed the browser inside the call above, so the remaining parts are
  // skipped.
  if (!h.toggleExtractPdfImages) return true;
  draw_information(c, in, v);
  draw_close_box(c, in, v);
  return true;
}

// Runs on what the draw pass noted in the input. A pill or box under the mouse gets the hand, the
// open page the grab cursor in its closed or open frame; over the panel's bare area or the
// information the cursor is left alone.
void pdf_browser_cursor(Controller& c, const HomeInput& in) {
  if (!c.home.toggleExtractPdfImages || c.imageState.toggleDLLProcessing || !cursor_in_window()) return;
  if (in.hover) {
    change_cursor(kCursorHand);
  } else if (!in.overPanel && !c.projectState.noneDrawInfoPanel) {
    program().cursorHandFrame = in.held ? 1 : 0;
    change_cursor(kGrabCursor);
  }
}

}  // namespace tavrin
