/*
 * Builds, writes, parses, signs and verifies release manifests with libsodium. build_manifest
 * walks a folder and hashes its files, manifest_text turns the records into the text to be signed,
 * and parse_manifest reads such text back. Parsing does not look at a signature and verify does
 * not look at the format, so a caller that needs both must call both. Making keys, signing,
 * verifying and hashing first pass through ready(), which starts the library.
 */
#include "signing/signing.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fsops/fsops.hpp"

namespace tavrin::platform::signing {
namespace {

constexpr const char* kHeader = "tavrin-release-manifest 1";

bool ready() {
  // Runs once, even with several threads; a failed start is remembered and not retried.
  // sodium_init returns 1 when it had already been started, hence >= 0.
  static const bool ok = sodium_init() >= 0;
  return ok;
}

std::string to_hex(const unsigned char* data, size_t size) {
  // sodium_bin2hex also writes a terminating zero, which needs the extra byte and is cut off
  // afterwards.
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), data, size);
  out.resize(size * 2);
  return out;
}

bool from_hex(const std::string& hex, unsigned char* out, size_t size) {
  // Exactly two digits per byte, so a 32-byte key takes 64 characters, with no separators.
  if (hex.size() != size * 2) return false;
  for (char c : hex)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  size_t got = 0;
  return sodium_hex2bin(out, size, hex.data(), hex.size(), nullptr, &got, nullptr) == 0 && got == size;
}

// Hex digits of either case, turned to lower case (as hashes are compared).
bool lower_hex(std::string& s, size_t length) {
  if (s.size() != length) return false;
  // Works in place: when a later character is refused, s may already be partly lowered.
  for (char& c : s) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Adds the files below root/relative to out, calling itself for each subfolder. relative is empty
// at the top and otherwise becomes the prefix of the manifest paths. On failure out keeps the
// records gathered so far.
bool walk(const std::string& root, const std::string& relative, Manifest& out, std::string& why) {
  std::string folder = relative.empty() ? root : root + "/" + relative;
  std::vector<fs::Entry> entries;
  if (int err = fs::list_folder(folder, entries); err != 0) {
    why = "cannot list " + folder + ": " + std::strerror(err);
    return false;
  }
  for (const fs::Entry& e : entries) {
    std::string rel = relative.empty() ? e.name : relative + "/" + e.name;
    // The manifest cannot contain its own hash, nor that of a signature made over it. Files of
    // these names in subfolders are recorded like others.
    if (relative.empty() && (e.name == kManifestName || e.name == kSignatureName)) continue;
    // Checked before hashing or descending: a line break in a name would split its manifest line,
    // and parse_manifest applies the same test.
    if (!valid_release_path(rel)) {
      why = "unsupported file name: " + rel;
      return false;
    }
    if (e.kind == fs::Kind::directory) {
      // Folders get no record of their own, so an empty one leaves no trace in the manifest.
      if (!walk(root, rel, out, why)) return false;
    } else if (e.kind == fs::Kind::file) {
      FileRecord record;
      if (int err = hash_file(root + "/" + rel, record); err != 0) {
        why = "cannot read " + rel + ": " + std::strerror(err);
        return false;
      }
      out[rel] = record;
    } else {
      why = "not a regular file: " + rel;
      return false;
    }
  }
  return true;
}

}  // namespace

KeyPair make_key_pair() {
  if (!ready()) return {};
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  KeyPair pair{to_hex(pk, sizeof pk), to_hex(sk, sizeof sk)};
  // Wipes the binary key from the stack; the hex copy lives on in the returned pair.
  sodium_memzero(sk, sizeof sk);
  return pair;
}

bool valid_release_path(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  // Read as unsigned, so bytes of 0x80 and above, as in UTF-8 names, are not mistaken for control
  // characters.
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f) return false;
  std::stringstream parts(path);
  std::string part;
  // getline yields no empty part after a final slash ("a/" gives just "a"), which is why the ends
  // are tested separately above; "a//b" is caught here.
  while (std::getline(parts, part, '/'))
    if (part.empty() || part == "." || part == "..") return false;
  return true;
}

std::string manifest_text(const Manifest& manifest) {
  std::string text = std::string(kHeader) + "\n";
  // The map iterates in path order, so equal manifests give identical bytes, and a signature over
  // the text can be reproduced.
  for (const auto& [path, record] : manifest)
    text += record.sha256 + " " + std::to_string(record.size) + " " + path + "\n";
  return text;
}

std::optional<Manifest> parse_manifest(const std::string& text, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::optional<Manifest> {
    if (why != nullptr) *why = reason;
    return std::nullopt;
  };
  // With a final line end guaranteed, each search for '\n' in the loop succeeds and end + 1 never
  // wraps.
  if (text.empty() || text.back() != '\n') return fail("not terminated by a line end");
  Manifest manifest;
  size_t pos = 0;
  bool header = true;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (header) {
      if (line != kHeader) return fail("unknown header");
      header = false;
      continue;
    }
    size_t s1 = line.find(' ');
    // A missing first space is passed on as npos, so one test covers both.
    size_t s2 = s1 == std::string::npos ? s1 : line.find(' ', s1 + 1);
    if (s2 == std::string::npos) return fail("malformed line");
    std::string hash = line.substr(0, s1);
    std::string size = line.substr(s1 + 1, s2 - s1 - 1);
    // Everything after the second space belongs to the path, so "my file.txt" keeps its space.
    std::string path = line.substr(s2 + 1);
    if (!lower_hex(hash, 64)) return fail("malformed hash");
    // The largest 19-digit number, 9999999999999999999, is below 2^64, so stoull below cannot
    // throw for range.
    if (size.empty() || size.size() > 19 || size.find_first_not_of("0123456789") != std::string::npos)
      return fail("malformed size");
    if (!valid_release_path(path)) return fail("malformed path");
    if (!manifest.emplace(path, FileRecord{std::stoull(size), hash}).second) return fail("duplicate path");
  }
  if (header) return fail("unknown header");
  return manifest;
}

std::string sign(const std::string& message, const std::string& secret_hex) {
  if (!ready()) return {};
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  if (!from_hex(secret_hex, sk, sizeof sk)) return {};
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk);
  sodium_memzero(sk, sizeof sk);
  return to_hex(sig, sizeof sig);
}

bool verify(const std::string& message, const std::string& signature_hex, const std::string& public_hex) {
  if (!ready()) return false;
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sig[crypto_sign_BYTES];
  // The signature may carry surrounding white space, such as a final line end. The public key must
  // be bare hex, the form read_public_key_text delivers.
  if (!from_hex(public_hex, pk, sizeof pk) || !from_hex(trim(signature_hex), sig, sizeof sig)) return false;
  return crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                     pk) == 0;
}

bool read_public_key_text(const std::string& text, std::string& key_hex) {
  std::string t = trim(text);
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  if (!from_hex(t, pk, sizeof pk)) return false;
  // Set only on success, with the digits in the case they were given.
  key_hex = t;
  return true;
}

int hash_file(const std::string& path, FileRecord& out) {
  if (!ready()) return ENOSYS;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st {};
  // Checks the opened descriptor, not the path, so the file examined is the one read even if the
  // name is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return EINVAL;
  }
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::uint64_t size = 0;
  unsigned char buffer[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return err;
    }
    if (got == 0) break;
    crypto_hash_sha256_update(&state, buffer, static_cast<unsigned long long>(got));
    // Counts the bytes actually hashed instead of taking st_size, so size and digest agree even if
    // the file changes during the read.
    size += static_cast<std::uint64_t>(got);
  }
  ::close(fd);
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  // out is written only here, so a failure leaves it untouched.
  out.size = size;
  out.sha256 = to_hex(digest, sizeof digest);
  return 0;
}

int read_file(const std::string& path, std::string& out, std::size_t limit) {
  // Non-blocking and checked before reading: a FIFO or a device in a release
  // must not stall the updater.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  // A failed open leaves out as it was; a later error leaves it empty or holding part of the file,
  // so the result must be checked before out is used.
  out.clear();
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limit) {
    // st starts zeroed, so a failed fstat also ends up as EINVAL.
    int err = !S_ISREG(st.st_mode) ? EINVAL : EFBIG;
    ::close(fd);
    return err;
  }
  char buffer[1 << 16];
  int err = 0;
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (got == 0) break;
    // The file may have grown since fstat, so the limit is applied again to the bytes read.
    if (out.size() + static_cast<size_t>(got) > limit) {
      err = EFBIG;
      break;
    }
    out.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return err;
}

bool build_manifest(const std::string& folder, Manifest& out, std::string& why) {
  out.clear();
  return walk(folder, "", out, why);
}

}  // namespace tavrin::platform::signing
