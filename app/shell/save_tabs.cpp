/*
 * Writes open tabs to their project files, then the settings, and collects the names of whatever
 * failed. save_tabs walks the o_tab instances; save_tab picks the writer by kind, and the request
 * builders copy the tab's state into the record that the writer takes. allTabs also decides where
 * image layers come from: saving all tabs tries the current undo step first, while saving the
 * active tab alone uses its current buffers.
 */
#include "shell/save_export.hpp"

#include "dialogs/message_box.hpp"
#include "image/layer_buffers.hpp"
#include "lib/developer.hpp"
#include "project/open_file.hpp"
#include "shell/project_files.hpp"
#include "ui/o_tab.hpp"
#include "rt/ds.hpp"
#include "rt/files.hpp"
#include "rt/instance.hpp"
#include "shell/controller.hpp"

namespace tavrin {

namespace {

// A list that does not exist gives an empty vector, so a tab without dropper colours can still be
// saved.
std::vector<double> list_numbers(rt::DsList l) {
  std::vector<double> out;
  if (!rt::ds_exists(l)) return out;
  for (int64_t i = 0, n = rt::ds_list_size(l); i < n; ++i) out.push_back(rt::as_number(rt::ds_list_find_value(l, i)));
  return out;
}

// Writes one image tab's file from its current undo step (decompressed into
// fresh buffers), else from its raw-buffer cache; false when it has neither.
bool save_image_tab(ImageTab& t, const UiTab& ui, const std::string& path, bool fromUndoStep) {
  // A step whose frames are pending has its layers in the cache.
  if (fromUndoStep && t.imageUndoRedoIndex >= 0 && t.imageUndoRedoIndex < static_cast<int>(t.listImageCompressedUndoRedo.size()) &&
      !t.listImageCompressedUndoRedo[static_cast<size_t>(t.imageUndoRedoIndex)].framesPending) {
    const ImageUndoEntry& e = t.listImageCompressedUndoRedo[t.imageUndoRedoIndex];
    if (auto raw = image_decompress_compress_buffers({e.buffs[0], e.buffs[1], e.buffs[2]}, false)) {
      // The decompressed buffers have to outlive the write, so they are held here until
      // image_save_file has returned.
      std::array<Owned<rt::Buffer>, 3> owned{(*raw)[0], (*raw)[1], (*raw)[2]};
      // Without a main layer the step cannot be saved, and control falls through to the cache
      // below.
      if (!owned[0].is_none()) return image_save_file(path, image_save_request(t, ui, {owned[0], owned[1], owned[2]}));
    }
  }
  if (!t.mapImageCurrentBuffs) return false;
  const LayerBuffers layers = image_get_current_buffers(t);
  if (layers[kLayerMain].is_none()) return false;
  return image_save_file(path, image_save_request(t, ui, layers));
}

// False means that there was no main layer to save or that the writer failed; save_tabs then lists
// the tab's name. The same slot indexes c.image, c.build and c.ui.
bool save_tab(Controller& c, int slot, int kind, const std::string& name, bool fromUndoStep) {
  if (kind == kTabImage) {
    ImageTab& t = c.image[slot];
    if (!fromUndoStep) {
      const LayerBuffers layers = image_get_current_buffers(t);
      return !layers[kLayerMain].is_none() && image_save_file(project_file_path(kind, name), image_save_request(t, c.ui[slot], layers));
    }
    return save_image_tab(t, c.ui[slot], project_file_path(kind, name), true);
  }
  if (kind == kTabBuild)
    return build_save_file(project_file_path(kind, name), build_save_request(c.build[slot]), c.catalogue.mapAllColorsToInfo);
  // Other kinds have nothing to write here and count as saved.
  return true;
}

}  // namespace

ImageSaveRequest image_save_request(const ImageTab& t, const UiTab& ui, const LayerBuffers& layers) {
  ImageSaveRequest r;
  r.buffMain = layers[kLayerMain];
  r.buffPart = layers[kLayerPartial];
  r.buffBack = layers[kLayerBack];
  r.grid = ui.toggleGrid;
  r.mainWidth = t.imageMainStitchWidth;
  r.mainHeight = t.imageMainStitchHeight;
  r.partWidth = t.imagePartialStitchWidth;
  r.partHeight = t.imagePartialStitchHeight;
  r.backWidth = t.imageBackStitchWidth;
  r.backHeight = t.imageBackStitchHeight;
  r.colorRecLeft = t.imageColorRectangleLeft;
  r.colorRecRight = t.imageColorRectangleRight;
  r.dropperColors = list_numbers(t.listDropperColors);
  return r;
}

BuildSaveRequest build_save_request(const BuildTab& t) {
  BuildSaveRequest r;
  r.buffMain = t.buffBuildMainStitch;
  r.buffPart = t.buffBuildPartialStitch;
  r.buffBack = t.buffBuildBackStitch;
  r.buffCompleted = t.buffBuildCompletedStitch;
  r.buffSearched = t.buffBuildSearchedStitch;
  r.mainWidth = t.buildMainStitchWidth;
  r.mainHeight = t.buildMainStitchHeight;
  r.partWidth = t.buildPartialStitchWidth;
  r.partHeight = t.buildPartialStitchHeight;
  r.backWidth = t.buildBackStitchWidth;
  r.backHeight = t.buildBackStitchHeight;
  r.padLeft = t.buildPadLeft;
  r.padTop = t.buildPadTop;
  r.padRight = t.buildPadRight;
  r.padBottom = t.buildPadBottom;
  r.allowPadding = t.buildAllowPadding;
  r.togglePadding = t.buildTogglePadding;
  r.searchedStitchesFlash = t.buildToggleSearchedStitchesFlash;
  r.lastRecTopLeftX = t.buildLastRecTopLeftXArray;
  r.lastRecTopLeftY = t.buildLastRecTopLeftYArray;
  r.toggleChangeTemplate = t.buildToggleChangeTemplate;
  r.toggleShowSquaresStitches = t.buildToggleShowSquaresStitches;
  r.backgroundColor = t.buildBackgroundColor;
  return r;
}

// One failed tab stops nothing: the remaining tabs and the settings are still written. An empty
// result means that everything asked for was saved.
std::vector<std::string> save_tabs(Controller& c, bool allTabs) {
  std::vector<std::string> failed;
  ProjectState& p = c.projectState;
  rt::with<o_tab>([&](o_tab& b) {
    const bool active = b.tabSlot == p.tabIndex;
    if (!allTabs && !active) return;
    const int kind = static_cast<int>(b.tabFileTypeIndex);
    const bool written = save_tab(c, static_cast<int>(b.tabSlot), kind, b.tabFileName, allTabs);
    if (!written) {
      // The file under the former name stays until a save succeeds.
      failed.push_back(b.tabFileName);
      return;
    }
    // Reached only after a successful write. A tab renamed from "rose" to "tulip" has tulip
    // written first and rose deleted here; had the write failed, the return above would have kept
    // tabPrevFileName for the next save. Equal names skip the delete, which would remove the file
    // just written.
    if (!b.tabPrevFileName.empty() && b.tabPrevFileName != b.tabFileName)
      rt::file_delete(project_file_path(kind, b.tabPrevFileName));
    b.tabPrevFileName.clear();
  });
  // The developer overlay, when open, gets a plain-text copy of the settings.
#if TAVRIN_IS_PRODUCTION
  const bool overlay = false;
#else
  const bool overlay = rt::instance_exists<o_developer>();
#endif
  // The settings share the list with the tabs, so their failure alone makes save_file return
  // false.
  if (!c.save_settings(overlay)) failed.push_back("the settings");
  return failed;
}

// The names are joined with commas: "rose" and "the settings" give "Failed to save##Not saved:
// rose, the settings###".
std::string save_failed_text(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  return "Failed to save##Not saved: " + list + "###";
}

}  // namespace tavrin
