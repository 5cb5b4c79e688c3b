#pragma once
// Signed release manifests: a release folder carries a manifest that lists
// every file with its size and SHA-256, and an Ed25519 signature of the
// manifest's bytes. Keys and signatures are stored as lower-case hex text.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tavrin::platform::signing {

// File names of the manifest and its signature at the top of a release folder.
inline constexpr const char* kManifestName = "tavrin-release.manifest";
inline constexpr const char* kSignatureName = "tavrin-release.sig";
// The largest manifest and signature files a release check reads.
inline constexpr std::size_t kManifestFileLimit = std::size_t{64} << 20;
inline constexpr std::size_t kSignatureFileLimit = 4096;

struct FileRecord {
  std::uint64_t size = 0;
  std::string sha256;  // 64 lower-case hex digits (a manifest may use either case)
};

// Relative path ("/"-separated) -> record.
using Manifest = std::map<std::string, FileRecord>;

struct KeyPair {
  std::string public_hex;  // 32 bytes
  std::string secret_hex;  // 64 bytes
};

// A fresh random Ed25519 key pair (empty strings when the library cannot start).
KeyPair make_key_pair();

// The manifest's text: one header line, then "<sha256> <size> <path>" per file
// in path order.
std::string manifest_text(const Manifest& manifest);

// Reads a manifest's text; nullopt (and why) when it is malformed: unknown
// header, bad digits, duplicate path, or a path that is absolute, empty, has
// empty, "." or ".." parts, or holds a control character.
std::optional<Manifest> parse_manifest(const std::string& text, std::string* why = nullptr);

// Whether a relative path may appear in a manifest (see parse_manifest).
bool valid_release_path(const std::string& path);

// The Ed25519 signature of message under the secret key, as hex; empty when
// the key text is not a key.
std::string sign(const std::string& message, const std::string& secret_hex);

// Whether signature_hex is a valid signature of message under the public key.
bool verify(const std::string& message, const std::string& signature_hex, const std::string& public_hex);

// Whether text (surrounding white space ignored) is a 32-byte public key in hex;
// the key goes to key_hex.
bool read_public_key_text(const std::string& text, std::string& key_hex);

// SHA-256 and size of a regular file, opened without following a link.
// Returns 0 or an errno value (EINVAL for anything but a regular file).
int hash_file(const std::string& path, FileRecord& out);

// Reads a whole regular file of at most limit bytes, opened without following
// a link and without blocking. Returns 0 or errno: EFBIG beyond the limit,
// EINVAL for anything but a regular file (a FIFO, a device, a folder).
int read_file(const std::string& path, std::string& out, std::size_t limit);

// Lists every file under folder (the manifest and signature at the top left
// out) with its record. Fails on a link, a special file or an unlisted folder;
// why says which.
bool build_manifest(const std::string& folder, Manifest& out, std::string& why);

}  // namespace tavrin::platform::signing
