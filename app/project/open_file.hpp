#pragma once
// Opening files from outside into tabs, and the one registration of a new tab
// that every opener shares.
#include <cstdint>
#include <functional>
#include <string>

#include "rt/handles.hpp"

namespace tavrin {

struct Controller;

inline constexpr const char* kOpenFileFilter =
    "Supported Files (*.tavr;*.png;*.jpg;*.jpeg;*.pdf)|*.tavr;*.png;*.jpg;*.jpeg;*.pdf|Tavrin (*.tavr)|*.tavr|Images "
    "(*.png;*.jpg;*.jpeg)|*.png;*.jpg;*.jpeg|PDF (*.pdf)|*.pdf";
inline constexpr const char* kOpenFailedText = "Unexpected error! Could not open file!###";
inline constexpr const char* kPdfWorkFolder = "Temp/Extract Pdf Images/";
inline constexpr const char* kEditFolder = "Files/Edit/";
inline constexpr const char* kBuildFolder = "Files/Build/";
// The user's words for a project file reader's refusal reason ("" for none).
std::string open_failed_reason(const std::string& why);
// The open-failed dialog's text: kOpenFailedText, with the reason for why on
// its second line when there is one.
std::string open_failed_text(const std::string& why);
// Why a picture or page of w x h pixels cannot be made into a surface: its
// size against the surfaces' limits; "" when its size is not the reason.
std::string picture_size_reason(int64_t w, int64_t h);
// The longest project name taken from a file's name.
inline constexpr std::size_t kMaxProjectNameLength = 100;

// The save area's project file of a tab of that kind and name.
std::string project_file_path(int kind, const std::string& name);
// A project name from a file's path: its name cut to 100 characters,
// "Untitled" when that is empty.
std::string project_name_from_path(const std::string& path);
// The name itself, or its first " (k)" variant, that no open tab has and
// whose project file of that kind does not exist in the save area.
std::string unique_project_name(Controller& c, const std::string& name, int kind);

// The tab-adding rule: takes the first free slot (else the next one), makes
// it active under the name, runs fill, then resets the slot's slider handles,
// sets the kind, appends the tab record, moves the strip's buttons right to
// free the front place and puts the new button at the tab anchor. With
// saveAndShow, saves the tab into the save area and shows it. When fill gives
// false nothing is taken: the slot, the active tab and its name stay.
bool register_new_tab(Controller& c, int kind, const std::string& name, const std::function<bool()>& fill,
                      bool saveAndShow = true);

// Asks for a file and opens it; open_file_path opens a chosen path.
void open_file(Controller& c);
void open_file_path(Controller& c, const std::string& path);

}  // namespace tavrin
