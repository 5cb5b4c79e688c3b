#pragma once
// File-system operations for moving whole folder trees: listing, copying,
// deleting and renaming without ever following a symbolic link out of a tree.
// Every operation returns 0 on success or the errno value of the failing call.
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::platform::fs {

enum class Kind { missing, directory, file, symlink, other };

// What the path itself is (lstat: a link is reported as a link). err receives
// the errno of a failed lstat (ENOENT for a missing path).
Kind kind_of(const std::string& path, int* err = nullptr);

struct Entry {
  std::string name;
  Kind kind;
};

// The entries of a folder other than "." and "..", sorted by name. The folder
// itself is opened without following a link, so a link to a folder cannot be
// listed.
int list_folder(const std::string& path, std::vector<Entry>& out);

// Creates one folder (mode 0777 less the umask); EEXIST when any entry has the name.
int make_folder(const std::string& path);

// Copies a regular file's bytes and permission bits to `to`, replacing a file or
// link of that name (a folder there fails with EISDIR). An existing target
// without the owner's write bit gets it before it is overwritten. The source is
// opened without following a link.
int copy_file(const std::string& from, const std::string& to);

// Copies a symbolic link as a link (its target text unchanged), replacing a
// file or link of that name.
int copy_symlink(const std::string& from, const std::string& to);

// Removes a file or link (never what a link points at).
int remove_file(const std::string& path);

// Removes an empty folder.
int remove_folder(const std::string& path);

// Gives the owner read, write and search rights on a folder (not a link), so
// its entries can be removed.
int make_folder_owner_writable(const std::string& path);

// Renames from to to, failing with EEXIST when to exists (even as an empty folder).
int rename_no_replace(const std::string& from, const std::string& to);

// Bytes free to an unprivileged user on the volume holding path.
int free_space(const std::string& path, std::uint64_t& bytes);

// Writes everything cached for the volume holding path to the disk.
int sync_volume(const std::string& path);

}  // namespace tavrin::platform::fs
