// The names and messages of project files: where a tab's file lives, the
// name a file gives its tab, and why a file did not open.
#include <algorithm>
#include <string>

#include "lib/text.hpp"
#include "project/chunk_file.hpp"
#include "project/open_file.hpp"
#include "project/tab_kinds.hpp"
#include "rt/files.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/strings.hpp"

namespace tavrin {

// Compares `why` with the fixed reasons first, then looks for a fragment, and last wraps whatever
// is left. A reason without a sentence of its own is therefore still shown: "duplicate MAIN"
// becomes "The file is damaged (duplicate MAIN)."
std::string open_failed_reason(const std::string& why) {
  if (why.empty()) return "";
  if (why == kReasonWrongKind) return "Tavrin opens project files (.tavr), pictures (.png, .jpg) and PDFs.";
  if (why == kReasonUnreadable) return "The file cannot be read.";
  if (why == kReasonWrongMagic) return "This is not a Tavrin project file.";
  if (why == kReasonTooShort || why == kReasonNoVersion || why == kReasonChunkSizeMissing)
    return "The file is truncated.";
  if (why == kReasonChunkPastEnd) return "The file is damaged: a chunk runs past the end of the file.";
  if (why == kReasonNewerVersion) return "The file was made with a newer version of Tavrin.";
  if (why == kReasonOutOfMemory) return "There is not enough memory to open it.";
  // Size mismatches name the chunk and its key, as in `MAIN does not match "main_dim"`, so they
  // are recognised by their shared words and not by equality.
  if (why.find("does not match") != std::string::npos)
    return "The file is damaged: its sizes do not match (" + why + ").";
  return "The file is damaged (" + why + ").";
}

std::string open_failed_text(const std::string& why) {
  const std::string reason = open_failed_reason(why);
  if (reason.empty()) return kOpenFailedText;
  // The reason goes on the second line, the dialog keeps its height.
  std::string head = kOpenFailedText;
  // Cuts the trailing '#' characters. If nothing else is there, npos + 1 wraps to 0 and the head
  // becomes empty.
  head.resize(head.find_last_not_of('#') + 1);
  std::string line = reason;
  // A '#' within the reason would start a further line and change the dialog's height.
  std::replace(line.begin(), line.end(), '#', ' ');
  return head + "#" + line + "##";
}

// The sides are tested before the product is formed, so only sides within the limit are
// multiplied. At 4 bytes a pixel, 300 x 200 counts as 240000 bytes.
std::string picture_size_reason(int64_t w, int64_t h) {
  const std::string size = std::to_string(w) + " x " + std::to_string(h) + " pixels";
  if (w > rt::kSurfaceMaxSide || h > rt::kSurfaceMaxSide)
    return "It is " + size + "; the largest side Tavrin can take is " + std::to_string(rt::kSurfaceMaxSide) +
           " pixels.";
  if (w >= 1 && h >= 1 && w * h * 4 > rt::kSurfaceMaxBytes)
    return "It is " + size + ", more than Tavrin can hold in one picture.";
  return "";
}

// Any kind other than kTabBuild gets the edit folder.
std::string project_file_path(int kind, const std::string& name) {
  return rt::game_save_id() + (kind == kTabBuild ? kBuildFolder : kEditFolder) + name + ".tavr";
}

std::string project_name_from_path(const std::string& path) {
  std::string name = rt::string_copy(get_file_name_from_file_path(path), 1, kMaxProjectNameLength);
  return name.empty() ? "Untitled" : name;
}

}  // namespace tavrin
