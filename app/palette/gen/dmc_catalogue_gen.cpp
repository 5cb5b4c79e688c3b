// Build-time generator of the DMC thread catalogue's game data. Reads the
// thread table (number, name, red, green, blue, column, row) and writes
//  - a C++ source holding the thread number and colour name of every cell of
//    the 20 x 26 picker grid ("" for an empty cell), and
//  - the swatch sheet: a PNG of 20 x 26 cells of 74 x 44 pixels, each filled
//    cell one opaque swatch of its colour, empty cells black.
// Any malformed row, a cell outside the grid or used twice, a repeated thread
// number, or a black thread anywhere but the black-thread cell fails the
// build.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 20, kRows = 26, kCellW = 74, kCellH = 44;
constexpr int kBlackColumn = 19, kBlackRow = 24;

struct Cell {
  bool filled = false;
  std::string number, name;
  int red = 0, green = 0, blue = 0;
};

[[noreturn]] void fail(const std::string& why) {
  std::cerr << "dmc_catalogue_gen: " << why << "\n";
  std::exit(1);
}

int to_int(const std::string& s, int lo, int hi, int line) {
  std::size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(s, &used);
  } catch (...) {
    fail("line " + std::to_string(line) + ": not a number: " + s);
  }
  if (used != s.size() || v < lo || v > hi) fail("line " + std::to_string(line) + ": out of range: " + s);
  return v;
}

std::string cpp_text(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) fail("usage: dmc_catalogue_gen <threads.csv> <tables.cpp> <sheet.png>");
  std::ifstream in(argv[1]);
  if (!in) fail(std::string("cannot read ") + argv[1]);

  // On the heap: clang 14 could crash parsing the value-initialisation of the
  // whole 20 x 26 array of cells on the stack.
  std::vector<std::array<Cell, kRows>> grid(kColumns);
  std::set<std::string> numbers;
  std::string line;
  int line_no = 0, count = 0;
  std::getline(in, line);  // header
  ++line_no;
  while (std::getline(in, line)) {
    ++line_no;
    if (line.empty()) continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string part; std::getline(ss, part, ',');) f.push_back(part);
    if (f.size() != 7) fail("line " + std::to_string(line_no) + ": expected 7 fields");
    int c = to_int(f[5], 0, kColumns - 1, line_no), r = to_int(f[6], 0, kRows - 1, line_no);
    Cell& cell = grid[c][r];
    if (cell.filled) fail("line " + std::to_string(line_no) + ": cell used twice");
    if (f[0].empty() || !numbers.insert(f[0]).second) fail("line " + std::to_string(line_no) + ": bad or repeated number");
    cell = {true, f[0], f[1], to_int(f[2], 0, 255, line_no), to_int(f[3], 0, 255, line_no),
            to_int(f[4], 0, 255, line_no)};
    bool black = cell.red == 0 && cell.green == 0 && cell.blue == 0;
    // A black swatch reads as an empty cell everywhere but the black thread's.
    if (black != (c == kBlackColumn && r == kBlackRow)) fail("line " + std::to_string(line_no) + ": black swatch misplaced");
    ++count;
  }
  if (count == 0) fail("no threads");

  std::ofstream cpp(argv[2]);
  cpp << "// Generated from the thread table by dmc_catalogue_gen. Do not edit.\n"
         "#include \"palette/catalogue_tables.hpp\"\n\nnamespace tavrin {\n\n";
  for (int pass = 0; pass < 2; ++pass) {
    cpp << "const char* const " << (pass == 0 ? "kDmcCellNumbers" : "kDmcCellNames") << "[kDmcColumns][kDmcRows] = {\n";
    for (int c = 0; c < kColumns; ++c) {
      cpp << "  {";
      for (int r = 0; r < kRows; ++r) cpp << (r ? ", " : "") << cpp_text(pass == 0 ? grid[c][r].number : grid[c][r].name);
      cpp << "},\n";
    }
    cpp << "};\n\n";
  }
  cpp << "}  // namespace tavrin\n";
  if (!cpp.flush()) fail(std::string("cannot write ") + argv[2]);

  const int w = kColumns * kCellW, h = kRows * kCellH;
  std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Cell& cell = grid[x / kCellW][y / kCellH];
      unsigned char* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = static_cast<unsigned char>(cell.red);
      p[1] = static_cast<unsigned char>(cell.green);
      p[2] = static_cast<unsigned char>(cell.blue);
      p[3] = 255;
    }
  if (!stbi_write_png(argv[3], w, h, 4, px.data(), w * 4)) fail(std::string("cannot write ") + argv[3]);
  return 0;
}
