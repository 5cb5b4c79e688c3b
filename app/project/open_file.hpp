#pragma once
// The names and messages of the files the openers read and the tabs save:
// the open dialog's filter, the save area's folders, a tab's project file and
// why a file did not open. The openers themselves are in shell/openers.hpp.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrin {

inline constexpr const char* kOpenFileFilter =
    "Supported Files (*.tavr;*.png;*.jpg;*.jpeg;*.pdf)|*.tavr;*.png;*.jpg;*.jpeg;*.pdf|Tavrin (*.tavr)|*.tavr|Images "
    "(*.png;*.jpg;*.jpeg)|*.png;*.jpg;*.jpeg|PDF (*.pdf)|*.pdf";
inline constexpr const char* kOpenFailedText = "Unexpected error! Could not open file!###";
inline constexpr const char* kPdfWorkFolder = "Temp/Extract Pdf Images/";
inline constexpr const char* kEditFolder = "Files/Edit/";
inline constexpr const char* kBuildFolder = "Files/Build/";
// The refusal reason of a file of an extension the program does not open.
inline constexpr const char* kReasonWrongKind = "wrong kind";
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

}  // namespace tavrin
