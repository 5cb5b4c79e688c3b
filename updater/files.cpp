// Listing, copying and deleting whole folder trees.
#include <cerrno>

#include "fsops/fsops.hpp"
#include "updater.hpp"

namespace tavrin::updater {

namespace fs = platform::fs;

// Appends to list without clearing it. The limit counts what the list already holds, and the
// recursion shares it: with a limit of 3 and 2 paths present, at most one more is added.
// Everything that is not a directory is listed, links included.
void ListFilesRecursive(const std::string& folder, std::vector<std::string>& list, std::size_t limit) {
  if (list.size() >= limit) return;
  std::vector<fs::Entry> entries;
  // A listing that failed partway is still used for the entries it did return.
  if (fs::list_folder(folder, entries) != 0 && entries.empty()) return;
  for (const fs::Entry& e : entries) {
    std::string child = folder + "/" + e.name;
    if (e.kind == fs::Kind::directory)
      ListFilesRecursive(child, list, limit);
    else
      list.push_back(child);
    if (list.size() >= limit) return;
  }
}

// Copies depth first and stops at the first failure, leaving what was copied so far in place;
// cleaning up is left to the caller. An existing real target folder is accepted and copied into.
bool CopyFolderRecursive(const std::string& source, const std::string& target) {
  int err = fs::make_folder(target);
  // An existing target counts only when it is a real folder: copying into a
  // link could write outside the tree.
  if (err == EEXIST && fs::kind_of(target) != fs::Kind::directory) err = ENOTDIR;
  if (err != 0 && err != EEXIST) {
    LogLine("      ERROR: could not create folder: " + target + " (" + DescribeError(err) + ")");
    return false;
  }
  std::vector<fs::Entry> entries;
  // Unlike in ListFilesRecursive, a partial listing is an error here, because the copy would lack
  // files without anyone noticing.
  if (int list_err = fs::list_folder(source, entries); list_err != 0) {
    LogLine("      ERROR: could not read source folder: " + source + " (" + DescribeError(list_err) + ")");
    return false;
  }
  // Counts this folder's own files and links; each subfolder logs its own count before its parent
  // does.
  int count = 0;
  for (const fs::Entry& e : entries) {
    std::string from = source + "/" + e.name;
    std::string to = target + "/" + e.name;
    if (e.kind == fs::Kind::directory) {
      if (!CopyFolderRecursive(from, to)) return false;
      continue;
    }
    int copy_err = e.kind == fs::Kind::file      ? fs::copy_file(from, to)
                   : e.kind == fs::Kind::symlink ? fs::copy_symlink(from, to)
                                                 : EINVAL;  // devices, pipes and sockets are not copied
    if (copy_err == 0) {
      ++count;
      continue;
    }
    LogLine("      ERROR: failed to copy " + e.name + " (" + DescribeError(copy_err) + ")");
    if (IsLockError(copy_err)) {
      LogLine("      That file is locked -- checking who's holding it:");
      // Either end of the copy may be the busy one, so both paths are checked.
      ReportLockingProcesses({from, to});
    }
    return false;
  }
  LogLine("      Copied " + std::to_string(count) + " file(s) from " + source);
  return true;
}

// Empties the folder before removing it, since only an empty folder can be removed. Failures are
// logged and the work goes on, so the caller is not told whether anything remains.
void DeleteFolderRecursive(const std::string& folder) {
  if (fs::kind_of(folder) != fs::Kind::directory) return;
  // Like clearing a read-only flag: a folder without write rights for its
  // owner could not lose its entries.
  fs::make_folder_owner_writable(folder);
  std::vector<fs::Entry> entries;
  if (fs::list_folder(folder, entries) != 0) return;
  for (const fs::Entry& e : entries) {
    std::string path = folder + "/" + e.name;
    if (e.kind == fs::Kind::directory) {
      DeleteFolderRecursive(path);
      continue;
    }
    if (int err = fs::remove_file(path); err != 0 && err != ENOENT)
      LogLine("      WARNING: could not delete " + path + " (" + DescribeError(err) + ")");
  }
  // An entry that could not be deleted keeps its folder from being removed, so one failure can
  // bring a warning for each folder above it.
  if (int err = fs::remove_folder(folder); err != 0 && err != ENOENT)
    LogLine("      WARNING: could not remove folder " + folder + " (" + DescribeError(err) + ")");
}

}  // namespace tavrin::updater
