#pragma once
// Program folders, files and folders, text and binary file handles, and
// file-name helpers. Paths use "/"; where a caller builds a path from parts
// it goes through path_join, which also turns "\" into "/".
#include <cstdint>
#include <string>
#include <vector>

#include "rt/handles.hpp"

namespace rt {

// The save area: $TAVRIN_SAVE_AREA when set, else $XDG_DATA_HOME/Tavrin/,
// else ~/.local/share/Tavrin/. Created (mode 0700) on first use; ends with "/".
std::string game_save_id();
// The folder of the running executable, ending with "/".
std::string working_directory();
// The private per-user temporary folder, ending with "/" ("" when it cannot
// be made safe).
std::string temp_directory();
// The value of an environment variable ("" when unset). "LOCALAPPDATA" is
// the per-user data folder ($XDG_DATA_HOME, else ~/.local/share), without a
// trailing "/".
std::string environment_get_variable(const std::string& name);

// a and b joined by exactly one "/"; every "\" in either becomes "/".
std::string path_join(const std::string& a, const std::string& b);
template <class... More>
std::string path_join(const std::string& a, const std::string& b, const More&... more) {
  return path_join(path_join(a, b), more...);
}

bool file_exists(const std::string& path);  // a regular file (links followed)
bool file_delete(const std::string& path);  // files only
// Renames a file; refuses to replace an existing file. True on success.
bool file_rename(const std::string& from, const std::string& to);
// Copies a file, replacing the target through a temporary name.
bool file_copy(const std::string& from, const std::string& to);
// Creates the folder and its parents; true when it exists afterwards.
bool directory_create(const std::string& path);
bool directory_exists(const std::string& path);
// Removes the folder and everything in it, when it is a real folder of this
// user: no part of the path below the save area, the install folder or the
// temporary folder may be a link. Only regular files and real sub-folders of
// this user are deleted; links (never followed), FIFOs and devices stay,
// each named in a debug line, and keep the folder. True when it is gone.
bool directory_destroy(const std::string& path);
// Whether the folder passes the same test (a debug line names a refusal).
bool directory_is_own(const std::string& path);
// Whether the path itself is a symbolic link.
bool path_is_link(const std::string& path);
// Deletes the temporary files that earlier runs' atomic writes left in the
// folder (their names follow the one pattern of those writes); gives how many.
int remove_leftover_temporaries(const std::string& folder);

// Reading a file that comes from outside (the save area, the install folder,
// a download): only a regular file is read, never a FIFO or a device (opened
// without blocking and checked before reading), never more than max_size
// bytes, and out of memory is an error like the others. Without
// follow_links a link at the path itself is refused as not a file.
enum class FileReadError { none, missing, not_a_file, too_large, unreadable };
struct FileRead {
  std::vector<uint8_t> bytes;
  FileReadError error = FileReadError::none;
  explicit operator bool() const { return error == FileReadError::none; }
};
FileRead file_read_limited(const std::string& path, uint64_t max_size, bool follow_links = false);
// "missing", "not a regular file", "too large" or "unreadable".
const char* file_read_error_text(FileReadError e);

// File attributes for file_find_first.
enum FileAttr : int {
  fa_none = 0,
  fa_readonly = 1,
  fa_hidden = 2,
  fa_sysfile = 4,
  fa_volumeid = 8,
  fa_directory = 16,
  fa_archive = 32,
};

// Starts a search: mask is a folder and a name pattern ("*" any run of
// characters, "?" one character). Gives the first matching name (without the
// folder) in byte order, or "" when none. Files match; folders too when attr
// includes fa_directory. One search is open at a time; a new one replaces it.
std::string file_find_first(const std::string& mask, int attr = fa_none);
std::string file_find_next();  // "" after the last
void file_find_close();

// Text files. Reading loads the file; writing goes to a temporary file that
// file_text_close renames into place; appending writes at the end.
TextFile file_text_open_read(const std::string& path);    // none on failure
TextFile file_text_open_write(const std::string& path);   // none on failure
TextFile file_text_open_append(const std::string& path);  // none on failure
// The rest of the current line, without its line break; does not move past it.
std::string file_text_read_string(TextFile f);
// The rest of the current line including its line break; moves to the next line.
std::string file_text_readln(TextFile f);
double file_text_read_real(TextFile f);
bool file_text_eof(TextFile f);
void file_text_write_string(TextFile f, const std::string& text);
void file_text_writeln(TextFile f);  // "\n"
// Closes the file; for a file opened for writing, true when it was written
// and renamed into place.
bool file_text_close(TextFile f);

// Binary files: mode 0 read, 1 write, 2 read and write (created when
// missing, never truncated). none when opening fails.
BinFile file_bin_open(const std::string& path, int mode);
int64_t file_bin_size(BinFile f);
void file_bin_close(BinFile f);

// File-name helpers split on both "/" and "\".
std::string filename_name(const std::string& path);  // after the last separator
std::string filename_path(const std::string& path);  // up to and including it
std::string filename_dir(const std::string& path);   // the same without the separator
std::string filename_ext(const std::string& path);   // ".ext" of the name, or ""
// The name with its extension replaced (ext includes the dot; "" removes it).
std::string filename_change_ext(const std::string& path, const std::string& ext);

}  // namespace rt
