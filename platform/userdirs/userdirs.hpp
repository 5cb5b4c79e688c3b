#pragma once
// The per-user folders the program and its library share on Linux.
#include <cstdio>
#include <string>

namespace tavrin::platform {

// The private per-user folder for temporary files and diagnostic logs:
// $XDG_RUNTIME_DIR/Tavrin/, else /tmp/tavrin-<uid>/. Created with mode 0700;
// refused (empty result) when it is a link, not a folder, not owned by this user
// or open to others. The result ends with "/".
std::string private_temp_dir();

// Opens a file for writing without following a link in its last component
// (a planted link can never redirect the write). append=false empties it.
// Files are created 0600. Returns nullptr on failure.
std::FILE* open_private_file(const std::string& path, bool append);

// The same file as a descriptor, for writes that neither empty the file nor
// go at its end: the caller writes at the offsets it chooses and cuts the
// file to length. Returns -1 on failure.
int open_private_in_place(const std::string& path);

}  // namespace tavrin::platform
