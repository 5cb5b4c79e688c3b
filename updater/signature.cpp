// The release check: a manifest of every file, signed with the build's key.
#include <cerrno>
#include <set>

#include "fsops/fsops.hpp"
#include "process/process.hpp"
#include "updater.hpp"

namespace tavrin::updater {
namespace {

namespace sg = platform::signing;
namespace fs = platform::fs;

// Decides whether a release folder is exactly what its signed manifest describes.
// VerifyUpdateSignatures reads the public key, verifies the signature over the manifest text,
// parses that text, and then compares it with the folder in both directions: nothing unlisted may
// be present and nothing listed may be absent or altered. It hands the parsed manifest back, and
// VerifyStagedRelease later applies the same records to the staged copy. The helpers log each
// problem and go on, so one pass can report several; any single problem makes the result false.
constexpr std::size_t kSmallFileLimit = 4096;

// Why a small file of the check could not be read.
std::string read_problem(int err) { return err == EINVAL ? "not a regular file" : DescribeError(err); }

// Whether some listed file lies below the folder (a relative path).
bool manifest_has_folder(const sg::Manifest& manifest, const std::string& relative) {
  // The slash keeps siblings apart: for "lib" the search starts at "lib/", so "lib/a.so" matches
  // but "lib.txt" and "library/b" do not. One lookup is enough because the keys are sorted, which
  // puts names with this prefix directly at that position.
  const std::string prefix = relative + "/";
  auto it = manifest.lower_bound(prefix);
  return it != manifest.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

// Reports every folder below folder that holds no listed file: the manifest
// lists files only, so such a folder (empty or not) was never signed.
bool no_extra_folders(const std::string& folder, const std::string& relative, const sg::Manifest& manifest,
                      std::size_t& seen) {
  std::vector<fs::Entry> entries;
  if (fs::list_folder(relative.empty() ? folder : folder + "/" + relative, entries) != 0) return true;
  bool ok = true;
  for (const fs::Entry& e : entries) {
    if (e.kind != fs::Kind::directory) continue;
    // seen is shared by the whole recursion, so the limit applies to the tree and not to each
    // folder. Reaching it fails the check without a log line.
    if (++seen >= kSignatureListLimit) return false;
    std::string child = relative.empty() ? e.name : relative + "/" + e.name;
    if (!manifest_has_folder(manifest, child)) {
      LogLine("      NOT SIGNED: " + folder + "/" + child + " (a folder that the signed manifest does not list)");
      ok = false;
      // Folders below an unlisted one are not visited, so a whole unsigned tree gives one line.
      continue;
    }
    if (!no_extra_folders(folder, child, manifest, seen)) ok = false;
  }
  return ok;
}

// These two files need no entry in the manifest. The comparison is with the full relative path, so
// a file of the same name in a sub-folder is still reported.
bool is_manifest_file(const std::string& relative) {
  return relative == sg::kManifestName || relative == sg::kSignatureName;
}

// Checks one listed file against its record; logs the problem and returns
// false when it does not match.
bool check_file(const std::string& path, const sg::FileRecord& want) {
  // Comes before hashing, so that a listed name which is now a folder or another kind of entry is
  // refused without being read.
  if (fs::kind_of(path) != fs::Kind::file) {
    LogLine("      NOT SIGNED: " + path + " (not a regular file)");
    return false;
  }
  sg::FileRecord got;
  if (int err = sg::hash_file(path, got); err != 0) {
    LogLine("      NOT SIGNED: " + path + " (" + DescribeError(err) + ")");
    return false;
  }
  if (got.size != want.size || got.sha256 != want.sha256) {
    LogLine("      NOT SIGNED: " + path + " (altered: its size or SHA-256 differs from the signed manifest)");
    return false;
  }
  return true;
}

// Lists folder and reports every file and folder that the manifest does not
// name. Returns false on such an entry or when the listing reached its limit.
bool no_extra_files(const std::string& folder, const sg::Manifest& manifest, std::vector<std::string>* listed) {
  std::vector<std::string> list;
  ListFilesRecursive(folder, list, kSignatureListLimit);
  bool ok = true;
  for (const std::string& path : list) {
    // Cuts off the folder and the slash after it: with "/tmp/rel", the path "/tmp/rel/bin/app"
    // becomes "bin/app", the form used for manifest keys.
    std::string relative = path.substr(folder.size() + 1);
    if (is_manifest_file(relative) || manifest.count(relative) != 0) continue;
    LogLine("      NOT SIGNED: " + path + " (not listed in the signed manifest)");
    ok = false;
  }
  // A listing that stopped at the limit may have left out unlisted files, so it counts as a
  // failure even if every path in it was known.
  if (list.size() >= kSignatureListLimit) ok = false;
  std::size_t folders = 0;
  if (!no_extra_folders(folder, "", manifest, folders)) ok = false;
  if (listed != nullptr) *listed = std::move(list);
  return ok;
}

}  // namespace

std::string SigningKeyPath() {
  std::string program = platform::proc::own_program_path();
  size_t slash = program.rfind('/');
  // The key is looked up beside the running program and not in the download:
  // /opt/tavrin/TavrinUpdater leads to /opt/tavrin/update-signing-key.pub. A path without a slash
  // falls back to the current folder.
  std::string folder = slash == std::string::npos ? std::string(".") : program.substr(0, slash);
  return folder + "/update-signing-key.pub";
}

bool VerifyUpdateSignatures(const std::string& folder, sg::Manifest* verified) {
  LogLine("      Checking the update's signatures...");
  int err = 0;
  // err stays 0 when the path exists but is something other than a folder; the message then uses
  // ENOTDIR so that it still gives a reason.
  if (fs::kind_of(folder, &err) != fs::Kind::directory) {
    LogLine("      ERROR: could not read the update folder: " + folder + " (" +
            DescribeError(err != 0 ? err : ENOTDIR) + ")");
    return false;
  }
  std::string key_path = SigningKeyPath();
  std::string key_text;
  std::string key;
  if (int key_err = sg::read_file(key_path, key_text, kSmallFileLimit); key_err != 0) {
    LogLine("      ERROR: no update signing key is installed at " + key_path + " (" + read_problem(key_err) +
            ") -- updates cannot be verified.");
    return false;
  }
  if (!sg::read_public_key_text(key_text, key)) {
    LogLine("      ERROR: the update signing key at " + key_path + " is not a valid key -- updates cannot be verified.");
    return false;
  }
  const std::string manifest_path = folder + "/" + sg::kManifestName;
  const std::string signature_path = folder + "/" + sg::kSignatureName;
  std::string manifest_text;
  std::string signature;
  if (int read_err = sg::read_file(manifest_path, manifest_text, sg::kManifestFileLimit); read_err != 0) {
    LogLine("      NOT SIGNED: " + manifest_path + " (manifest missing or unreadable: " + read_problem(read_err) + ")");
    return false;
  }
  if (int read_err = sg::read_file(signature_path, signature, sg::kSignatureFileLimit); read_err != 0) {
    LogLine("      NOT SIGNED: " + manifest_path + " (signature missing or unreadable: " + read_problem(read_err) +
            ")");
    return false;
  }
  // Must come before parse_manifest, so that no name, size or hash is taken from text the key has
  // not vouched for. The bytes are checked exactly as read.
  if (!sg::verify(manifest_text, signature, key)) {
    LogLine("      NOT SIGNED: " + manifest_path + " (the signature does not match the update signing key)");
    return false;
  }
  std::string why;
  std::optional<sg::Manifest> manifest = sg::parse_manifest(manifest_text, &why);
  if (!manifest) {
    LogLine("      NOT SIGNED: " + manifest_path + " (manifest unreadable: " + why + ")");
    return false;
  }

  std::vector<std::string> listed;
  bool ok = no_extra_files(folder, *manifest, &listed);
  // With a cut-off listing, the loops below would report files as missing that were merely not
  // listed.
  if (listed.size() >= kSignatureListLimit) return false;
  std::set<std::string> present;
  std::size_t checked = 0;
  for (const std::string& path : listed) {
    std::string relative = path.substr(folder.size() + 1);
    auto it = manifest->find(relative);
    // Unlisted files were already reported by no_extra_files, and the manifest and signature files
    // normally have no record to compare.
    if (it == manifest->end()) continue;
    present.insert(relative);
    ++checked;
    if (!check_file(path, it->second)) ok = false;
  }
  // The other direction: a listed name that never turned up in the folder. Without this loop, a
  // release with files removed would pass.
  for (const auto& [relative, record] : *manifest) {
    if (present.count(relative) != 0) continue;
    LogLine("      NOT SIGNED: " + folder + "/" + relative + " (missing from the update)");
    ok = false;
  }
  if (!ok) return false;
  LogLine("      All " + std::to_string(checked) + " program file(s) are signed.");
  // Moved out only after every check has passed; on failure the caller's manifest is left as it
  // was.
  if (verified != nullptr) *verified = std::move(*manifest);
  return true;
}

bool VerifyStagedRelease(const std::string& staging, const std::string& release, const sg::Manifest& manifest) {
  LogLine("      Checking the staged copy against the signed manifest...");
  bool ok = true;
  // Goes by the manifest and not by a listing of the staged folder, because that folder began as a
  // clone of the install and may hold files the release does not name.
  for (const auto& [relative, record] : manifest) {
    std::string path = staging + "/" + relative;
    // Tested separately so that the log tells an absent file from one that is present but altered;
    // check_file would call both a mismatch of kind.
    if (fs::kind_of(path) == fs::Kind::missing) {
      LogLine("      NOT SIGNED: " + path + " (missing from the staged copy)");
      ok = false;
    } else if (!check_file(path, record)) {
      ok = false;
    }
  }
  // A file that appeared in the download after the first check was copied
  // into the staged copy without being verified.
  if (!no_extra_files(release, manifest, nullptr)) ok = false;
  if (ok) LogLine("      The staged copy matches the signed manifest.");
  return ok;
}

}  // namespace tavrin::updater
