// The palette text files. Each line gives its thread number (the letters and
// digits at its start) and its colour text (the letters and digits at its
// end); a fixed number of lines is read, lines past the end reading as empty.
#include "palette/palette_text_files.hpp"

#include <fstream>
#include <string_view>

#include "rt/debug.hpp"
#include "rt/ds.hpp"

namespace tavrin {

namespace {

// The characters isAlphaNumeric accepts, tested without making a text of each.
bool alnum(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

// Reads `lines` lines of the file into a new map.
rt::DsMap read_palette_text_file(const std::string& path, int lines) {
  rt::DsMap map = rt::ds_map_create();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    rt::show_debug_message("Palette text file " + path + " cannot be opened");
    return map;
  }
  std::string line;
  for (int n = 0; n < lines; ++n) {
    if (!std::getline(in, line)) line.clear();  // past the end: an empty line
    std::string_view text(line);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);  // a CRLF line ending
    size_t head = 0;
    while (head < text.size() && alnum(text[head])) ++head;
    size_t tail = text.size();
    while (tail > 0 && alnum(text[tail - 1])) --tail;
    rt::ds_map_set(map, std::string(kPaletteTextKeyPrefix) + std::string(text.substr(0, head)),
                   std::string(text.substr(tail)));
  }
  return map;
}

void use_lighter_black(const CatalogueState& cat, rt::DsMap map) {
  if (!cat.colorPalettesUseLighterBlack) return;
  const std::string key = std::string(kPaletteTextKeyPrefix) + "310";
  rt::ds_map_delete(map, key);
  rt::ds_map_set(map, key, kPaletteTextLighterBlack);
}

}  // namespace

rt::DsMap create_first_color_palette(const CatalogueState& cat, const std::string& folder) {
  rt::DsMap map = read_palette_text_file(folder + kPaletteTextFileFirst, kPaletteTextLinesFirst);
  use_lighter_black(cat, map);
  return map;
}

rt::DsMap create_second_color_palette(const CatalogueState& cat, const std::string& folder) {
  rt::DsMap map = read_palette_text_file(folder + kPaletteTextFileSecond, kPaletteTextLinesSecond);
  static constexpr const char* kFixed[][2] = {
      {"02", "ababab"}, {"03", "8c8c8c"}, {"22", "883e43"}, {"29", "464563"}, {"ECRU", "f0eada"}};
  for (const auto& [number, colour] : kFixed) rt::ds_map_set(map, std::string(kPaletteTextKeyPrefix) + number, colour);
  use_lighter_black(cat, map);
  return map;
}

}  // namespace tavrin
