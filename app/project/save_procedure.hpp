#pragma once
// Writing a project file in place of the old one.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavrin {

// Writes a file given as pieces written one after another (see
// ChunkFilePieces), so that large layers go to the file from where they lie
// instead of being joined into one buffer first: a temporary in the same
// folder, flushed, its size checked, renamed over the target in one step,
// after deleting the path + ".tmp" and path + ".bak" that an older save may
// have left. The temporary is named as the runtime's atomic writes name
// theirs, so that its clean-up at start removes one a crash left. True when
// the path now holds the new bytes; on failure the old file stays as it was
// and no temporary is left.
bool save_project_pieces(const std::vector<std::span<const uint8_t>>& pieces, const std::string& path);

}  // namespace tavrin
