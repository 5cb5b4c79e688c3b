#pragma once
// The thread catalogue's data files as the program writes them, from rows of
// thread numbers and colour values (shared by the palette tests and the
// palette benchmark).
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tavrin::test {

struct ThreadRow {
  std::string number;
  double value;  // R + 256 G + 65536 B as stored
};

inline double ColourOf(int r, int g, int b) { return r + 256.0 * g + 65536.0 * b; }

// The bytes of dmc_colors.bin (one little-endian double a thread) and of
// dmc_color_names.bin (the numbers, each ended by a NUL).
struct ThreadFiles {
  std::string colours, names;
};

inline ThreadFiles ThreadFileBytes(const std::vector<ThreadRow>& threads) {
  ThreadFiles files;
  for (const auto& t : threads) {
    files.colours.append(reinterpret_cast<const char*>(&t.value), 8);
    files.names += t.number;
    files.names.push_back('\0');
  }
  return files;
}

// The rows of a catalogue file of lines "number,name,red,green,blue,...",
// after a header line.
inline std::vector<ThreadRow> CatalogueThreadsFrom(const std::string& csvPath) {
  std::ifstream in(csvPath);
  std::vector<ThreadRow> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string part; std::getline(s, part, ',');) f.push_back(part);
    if (f.size() < 5) continue;
    rows.push_back({f[0], ColourOf(std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]))});
  }
  return rows;
}

}  // namespace tavrin::test
