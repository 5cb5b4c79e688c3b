#pragma once
// Rewrites the uncompressed size that a zip archive claims for an entry, in
// its local header and its central directory record, whatever the entry's
// data inflate to: an archive that lies about its sizes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

namespace tavrin::test {

// Returns how many headers named the entry (2 for an archive that holds it
// once).
inline int claim_zip_entry_size(std::string& archive, const std::string& name, uint32_t size) {
  auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<uint8_t>(archive[at]) | static_cast<uint8_t>(archive[at + 1])
                                                                            << 8);
  };
  int patched = 0;
  // Local headers: the size at 22, the name's length at 26, the name at 30;
  // central directory records: 24, 28 and 46.
  for (const auto& [sig, sizeAt, lengthAt, nameAt] :
       {std::tuple{std::string("PK\3\4", 4), 22, 26, 30}, std::tuple{std::string("PK\1\2", 4), 24, 28, 46}}) {
    for (std::size_t at = archive.find(sig); at != std::string::npos; at = archive.find(sig, at + 4)) {
      if (at + nameAt + name.size() > archive.size() || u16(at + lengthAt) != name.size() ||
          archive.compare(at + nameAt, name.size(), name) != 0)
        continue;
      for (int i = 0; i < 4; ++i) archive[at + sizeAt + i] = static_cast<char>(size >> (8 * i));
      ++patched;
    }
  }
  return patched;
}

}  // namespace tavrin::test
