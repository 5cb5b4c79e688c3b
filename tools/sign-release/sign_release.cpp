// tavrin-sign-release: the packaging side of the updater's release check.
//
//   tavrin-sign-release keygen <secret-key-file> <public-key-file>
//       Makes a new Ed25519 key pair. The secret key file is created with mode
//       0600 and never overwritten; the public key's hex text is what the build
//       takes as TAVRIN_UPDATE_PUBLIC_KEY.
//   tavrin-sign-release sign <release-folder> <secret-key-file>
//       Writes the manifest of every file in the folder (size and SHA-256) and
//       its signature into the folder.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "signing/signing.hpp"

namespace sg = tavrin::platform::signing;

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: tavrin-sign-release keygen <secret-key-file> <public-key-file>\n"
               "       tavrin-sign-release sign <release-folder> <secret-key-file>\n");
  return 2;
}

// Writes text to a new file (never replacing one) or, with replace, through a
// temporary name renamed into place.
bool write_file(const std::string& path, const std::string& text, mode_t mode, bool replace) {
  std::string target = replace ? path + ".tmp" : path;
  int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  if (replace) ::unlink(target.c_str());
  int fd = ::open(target.c_str(), flags, mode);
  if (fd < 0) {
    std::fprintf(stderr, "tavrin-sign-release: cannot create %s: %s\n", target.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && replace) ok = ::rename(target.c_str(), path.c_str()) == 0;
  if (!ok) {
    std::fprintf(stderr, "tavrin-sign-release: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    ::unlink(target.c_str());
  }
  return ok;
}

int keygen(const std::string& secret_path, const std::string& public_path) {
  sg::KeyPair pair = sg::make_key_pair();
  if (pair.public_hex.empty()) {
    std::fprintf(stderr, "tavrin-sign-release: the crypto library could not start\n");
    return 1;
  }
  if (!write_file(secret_path, pair.secret_hex + "\n", 0600, false)) return 1;
  if (!write_file(public_path, pair.public_hex + "\n", 0644, false)) return 1;
  std::printf("%s\n", pair.public_hex.c_str());
  return 0;
}

int sign(const std::string& folder, const std::string& secret_path) {
  std::string secret;
  if (int err = sg::read_file(secret_path, secret, 4096); err != 0) {
    std::fprintf(stderr, "tavrin-sign-release: cannot read %s: %s\n", secret_path.c_str(), std::strerror(err));
    return 1;
  }
  while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r' || secret.back() == ' '))
    secret.pop_back();
  sg::Manifest manifest;
  std::string why;
  if (!sg::build_manifest(folder, manifest, why)) {
    std::fprintf(stderr, "tavrin-sign-release: %s\n", why.c_str());
    return 1;
  }
  std::string text = sg::manifest_text(manifest);
  std::string signature = sg::sign(text, secret);
  if (signature.empty()) {
    std::fprintf(stderr, "tavrin-sign-release: %s does not hold a secret key\n", secret_path.c_str());
    return 1;
  }
  if (!write_file(folder + "/" + sg::kManifestName, text, 0644, true)) return 1;
  if (!write_file(folder + "/" + sg::kSignatureName, signature + "\n", 0644, true)) return 1;
  std::printf("signed %zu file(s)\n", manifest.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return usage();
  std::string command = argv[1];
  if (command == "keygen") return keygen(argv[2], argv[3]);
  if (command == "sign") return sign(argv[2], argv[3]);
  return usage();
}
