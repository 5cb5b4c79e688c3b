// The signed release manifest's parser on arbitrary bytes: it either refuses
// the text or yields entries that are safe to join to the release folder, and
// a parsed manifest survives a round trip through its text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "signing/signing.hpp"

namespace sg = tavrin::platform::signing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto manifest = sg::parse_manifest(text);
  if (!manifest) return 0;
  for (const auto& [path, record] : *manifest) {
    if (!sg::valid_release_path(path) || record.sha256.size() != 64) std::abort();
  }
  auto again = sg::parse_manifest(sg::manifest_text(*manifest));
  if (!again || again->size() != manifest->size()) std::abort();
  return 0;
}
