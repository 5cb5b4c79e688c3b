#pragma once
// Writing a project file in place of the old one.
#include <string>

#include "rt/handles.hpp"

namespace tavrin {

// Writes the buffer's written bytes to path through the runtime's atomic
// write (a temporary in the same folder, flushed, renamed over the target in
// one step), after deleting the path + ".tmp" and path + ".bak" that an older
// save may have left. True when the path now holds the new bytes; on failure
// the old file stays as it was and no temporary is left.
bool save_project_buffer(rt::Buffer file, const std::string& path);

}  // namespace tavrin
