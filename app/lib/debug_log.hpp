#pragma once
// Diagnostics: numbered debug blocks, the capture mask summary, the
// checkpoint log in the save area.
#include <initializer_list>
#include <string>

#include "capture/capture_state.hpp"
#include "lib/program_state.hpp"
#include "rt/value.hpp"

namespace tavrin {

// Writes the header of the next numbered block: an empty line, then
// "--- N.) ---".
void debug_block_header(LibraryState& lib);
// A numbered block: the header, then each value as its own line (texts as
// they are, numbers in their standard text form). By convention the first
// value is a category tag in capitals.
void debug(LibraryState& lib, std::initializer_list<rt::Value> values = {});
// One line summing up the capture exclusion mask of a tab (the active one).
void debug_yellow_state(const CaptureTab& tab, const std::string& label);
// Appends the text and a line feed to "Debugger/import_checkpoints.txt" in
// the save area; writes nothing when the file cannot be opened.
void checkpoint_log(const std::string& text);

}  // namespace tavrin
