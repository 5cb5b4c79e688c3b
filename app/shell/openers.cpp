/*
 * Turns a chosen path into an open tab, or into a message saying why that failed. The extension
 * picks the route: a picture or project file is loaded completely first and then handed to
 * register_new_tab, whose fill callback moves the loaded data into the active slot. A PDF takes
 * another way: it is copied to a work folder and given to the extraction library, and the PDF
 * browser later polls for the result. All routes share ProjectState, above all tabIndex and
 * targetFileName, which register_new_tab sets before the fill and puts back when the fill fails.
 */
#include "project/open_file.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string_view>

#include "dialogs/message_box.hpp"
#include "ext/pdf_extract.hpp"
#include "lib/names.hpp"
#include "lib/spinner.hpp"
#include "lib/text.hpp"
#include "project/chunk_file.hpp"
#include "shell/project_files.hpp"
#include "rt/buffer.hpp"
#include "rt/dialogs.hpp"
#include "rt/ds.hpp"
#include "rt/files.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/picture_info.hpp"
#include "rt/strings.hpp"
#include "shell/controller.hpp"
#include "shell/open_image_tab.hpp"
#include "shell/openers.hpp"
#include "shell/tab_activation.hpp"
#include "shell/layout.hpp"
#include "ui/layout.hpp"
#include "ui/o_tab.hpp"

namespace tavrin {

namespace {

// The 0-terminated text at the start of a file of at least 6 bytes, else "".
std::string file_magic(const std::string& path) {
  // The read must deliver all six bytes, and the text ends at the first 0 byte. A file starting
  // with EDIT, a 0 byte and any sixth byte gives "EDIT"; BUILD and its 0 byte fill the six
  // exactly.
  std::ifstream in(path, std::ios::binary);
  char head[6] = {};
  if (!in.read(head, sizeof head)) return "";
  return std::string(head, strnlen(head, sizeof head));
}

void open_failed(Controller& c, const std::string& reason = "") {
  show_message_box(c.ui, open_failed_text(reason), messageBoxOpenFailed);
}

// The head of a file that is not a project file: a start of "EDIT" or "BUILD"
// and its 0 byte cut short is a damaged project file, anything else a wrong one.
std::string unknown_magic_reason(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return kReasonUnreadable;
  char head[6] = {};
  // A short file makes this read fail, but gcount still tells how many bytes arrived, which is
  // what the comparison needs.
  in.read(head, sizeof head);
  const auto got = static_cast<std::size_t>(in.gcount());
  const std::string_view h(head, got);
  // The lengths 5 and 6 include the closing 0 byte. A file holding just "EDI" matches the first
  // three bytes and counts as too short; so does an empty file, since an empty start matches
  // anything.
  for (std::string_view magic : {std::string_view(kImageFileMagic, 5), std::string_view(kBuildFileMagic, 6)})
    if (got <= magic.size() && magic.substr(0, got) == h) return kReasonTooShort;
  return kReasonWrongMagic;
}

// Only starts the extraction and makes no tab. pdf_browser_poll picks up the result, and a tab
// comes into being when the user imports a page.
void open_pdf(Controller& c, const std::string& path, const std::string& name, const std::string& ext) {
  ProjectState& p = c.projectState;
  const std::string folder = rt::game_save_id() + kPdfWorkFolder;
  // load_pdf_pages later takes every page file in this folder, so pages left from an earlier PDF
  // would show up among the new ones.
  clear_subfolder(folder);
  p.extractPdfImagesPath = folder + name + ext;
  if (!rt::file_copy(path, p.extractPdfImagesPath) || !rt::file_exists(p.extractPdfImagesPath)) {
    open_failed(c);
    return;
  }
  loading_wheel_start(c.lib);
  p.nonePdfFileName = name;
  p.noneExtractPdfHideStitchImages = false;
  p.noneExtractPdfsPageAlpha = 0;
  Owned<rt::Buffer> request = rt::buffer_create(1, rt::buffer_grow, 1);
  // The request is the path with its closing 0 byte, directly followed by a 32-bit 0; the buffer's
  // alignment of 1 keeps gaps out.
  rt::buffer_write(request, rt::buffer_string, p.extractPdfImagesPath);
  rt::buffer_write(request, rt::buffer_u32, 0);
  // A library that is missing or refuses the job has started nothing for the
  // home screen to wait for.
  const bool started = ext_extract_pdf_images_async.bound() &&
                       ext_extract_pdf_images_async(rt::buffer_get_address(request)) == 1;
  request.reset();
  if (!started) {
    loading_wheel_stop();
    open_failed(c);
    return;
  }
  // The kind shown so far must be saved before it is overwritten: return_to_previous_kind goes
  // back to it when the browser is closed or the extraction fails.
  p.prevTargetFileTypeIndex = p.targetFileTypeIndex;
  p.targetFileTypeIndex = kTabNone;
  set_ui_buttons(c.ui, kTabNone);
  adjust_screen_size_for_clarity(c);
  // pdf_browser_poll acts only while both flags are set, so they are raised only once the library
  // has accepted the job.
  c.home.toggleExtractPdfImages = true;
  c.imageState.toggleDLLProcessing = true;
  p.noneDrawInfoPanel = false;
}

}  // namespace

namespace {

// The message for a picture file that did not open; loaded when it was read
// and the tab could not be made from it.
std::string picture_failed_text(const std::string& path, const std::string& shownName, bool loaded) {
  int w = 0, h = 0;
  std::string why;
  if (loaded)
    why = "";
  else if (!rt::image_file_size(path, w, h))
    why = "It is not a picture Tavrin can read.";
  else if (why = picture_size_reason(w, h); why.empty())
    why = "The picture is damaged or incomplete.";
  return "Failed to open " + shownName + (why.empty() ? std::string() : "\n\n" + why);
}

}  // namespace

std::string unique_project_name(Controller& c, const std::string& name, int kind) {
  // Every open tab's name and every project file of the kind count as taken.
  Owned<rt::DsList> taken = rt::ds_list_create();
  // Wraps a name in a map with a "name" key, the same form as the records in listTabs.
  auto take = [&](const std::string& n) {
    rt::DsMap rec = rt::ds_map_create();
    rt::ds_map_set(rec, "name", n);
    rt::ds_list_add_map(taken, rec);
  };
  const ProjectState& p = c.projectState;
  for (int64_t i = 0; i < rt::ds_list_size(p.listTabs); ++i)
    take(rt::as_string(rt::ds_map_find_value(rt::as_map(rt::ds_list_find_value(p.listTabs, i)), "name")));
  const std::string folder = rt::game_save_id() + (kind == kTabBuild ? kBuildFolder : kEditFolder);
  // Files of tabs that are not open count too. The last five characters are the extension:
  // "rose.tavr" gives "rose".
  for (std::string f = rt::file_find_first(folder + "*.tavr"); !f.empty(); f = rt::file_find_next())
    take(f.substr(0, f.size() - 5));
  rt::file_find_close();
  return get_updated_file_name_if_duplicate_detected(taken, name);
}

bool register_new_tab(Controller& c, int kind, const std::string& name, const std::function<bool()>& fill,
                      bool saveAndShow) {
  ProjectState& p = c.projectState;
  // Slots of closed tabs are used again first. Without one, the number of open tabs is the next
  // unused slot.
  const bool reuse = !rt::ds_list_empty(p.listTabIndicesFree);
  const int slot = reuse ? static_cast<int>(rt::as_number(rt::ds_list_find_value(p.listTabIndicesFree, 0)))
                         : static_cast<int>(rt::ds_list_size(p.listTabs));
  const int activeSlot = p.tabIndex;
  const std::string activeName = p.targetFileName;
  // The openers fill whatever slot tabIndex names, so slot and name have to be set before fill
  // runs.
  p.tabIndex = slot;
  p.targetFileName = name;
  if (!fill()) {
    // Only the active slot and name have changed so far, so putting these two back undoes
    // everything done here.
    p.tabIndex = activeSlot;
    p.targetFileName = activeName;
    return false;
  }
  // The free slot is taken off its list only after fill has succeeded; after a failure it is still
  // there for the next tab.
  if (reuse) rt::ds_list_delete(p.listTabIndicesFree, 0);
  reset_slider_positions(c.ui, slot);
  p.targetFileTypeIndex = kind;
  rt::DsMap rec = rt::ds_map_create();
  rt::ds_map_set(rec, "name", name);
  rt::ds_map_set(rec, "type", kind);
  rt::ds_list_add_map(p.listTabs, rec);
  tab_add(slot, name, kind);
  if (saveAndShow) {
    save_file(c, false, false);
    set_view_to_tab(c);
  }
  return true;
}

void open_file(Controller& c) {
  c.projectState.targetFilePath = rt::get_open_filename(kOpenFileFilter, "");
  // An empty path means the dialog was cancelled.
  if (c.projectState.targetFilePath.empty()) return;
  open_file_path(c, c.projectState.targetFilePath);
}

void open_file_path(Controller& c, const std::string& path) {
  c.projectState.targetFilePath = path;
  const std::string ext = get_file_type_from_file_path(path).value_or("");
  // The lower-case form serves only for comparing. Messages and the PDF copy keep the extension as
  // it was typed.
  const std::string lower = rt::string_lower(ext);
  const std::string fileName = get_file_name_from_file_path(path);
  const std::string base = project_name_from_path(path);
  if (lower == ".png" || lower == ".jpg" || lower == ".jpeg") {
    // Read as sprite_add reads it, into the buffer that becomes the layer.
    int w = 0, h = 0;
    Owned<rt::Buffer> picture = rt::picture_load(path, w, h);
    const bool loaded = !picture.is_none();
    // The buffer is released inside the callback, so until fill runs it still belongs to picture
    // and is freed on an early way out.
    const bool opened =
        loaded && register_new_tab(c, kTabImage, unique_project_name(c, base, kTabImage),
                                   [&] { return image_import_file_from_pixels(c, picture.release(), w, h); });
    if (!opened) rt::show_message(picture_failed_text(path, fileName + ext, loaded));
  } else if (lower == ".tavr") {
    // Both project kinds share one extension, so the first bytes decide which loader runs.
    const std::string magic = file_magic(path);
    if (magic == kImageFileMagic) {
      std::string why;
      auto contents = image_load_file(path, &why);
      if (!contents) return open_failed(c, why);
      // The record is already loaded and checked for success here, so the fill step just moves it
      // in and reports true.
      register_new_tab(c, kTabImage, unique_project_name(c, base, kTabImage), [&] {
        image_import_file_from_tavr(c, std::move(*contents));
        return true;
      });
    } else if (magic == kBuildFileMagic) {
      std::string why;
      auto contents = build_load_file(path, &why);
      if (!contents) return open_failed(c, why);
      register_new_tab(c, kTabBuild, unique_project_name(c, base, kTabBuild), [&] {
        build_import_file_from_tavr(c, std::move(*contents));
        return true;
      });
    } else {
      open_failed(c, unknown_magic_reason(path));
    }
  } else if (lower == ".pdf") {
    open_pdf(c, path, fileName, ext);
  } else {
    // A name typed into the dialog can carry any extension.
    open_failed(c, kReasonWrongKind);
  }
}

}  // namespace tavrin
