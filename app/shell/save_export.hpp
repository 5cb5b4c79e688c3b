#pragma once
// Saving tabs into the save area and exporting the active tab's project file.
#include <string>
#include <vector>

#include "image/image_state.hpp"
#include "project/build_file.hpp"
#include "project/image_file.hpp"
#include "ui/ui_state.hpp"

namespace tavrin {

struct Controller;
struct BuildTab;

inline constexpr const char* kFileSavedText = "    File saved    ###";
inline constexpr const char* kAllFilesSavedText = "  All files saved  ###";
inline constexpr const char* kExportFilter = "Tavr file|*.tavr";

// The writers' records filled from a tab; the layers are the given buffers.
// The grid switch saved is the tab's shown one (ui).
ImageSaveRequest image_save_request(const ImageTab& t, const UiTab& ui, const LayerBuffers& layers);
BuildSaveRequest build_save_request(const BuildTab& t);

// save_file's work: writes the files and the settings and gives the names of
// the tabs (and "the settings") that could not be written. Shows nothing.
std::vector<std::string> save_tabs(Controller& c, bool allTabs);
// The notice of kind 8 naming what was not saved.
std::string save_failed_text(const std::vector<std::string>& names);

}  // namespace tavrin
