#pragma once
// Small pictures and masks drawn as text, one character per pixel, one string
// per row, so that a fill's expected result reads like the picture itself.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "extension/colour/pictures.hpp"

namespace tavrin::test {

inline constexpr Rgba kMark{255, 235, 30, 255};
inline constexpr Rgba kTrace{255, 235, 30, 254};
inline constexpr Rgba kClear{0, 0, 0, 0};

// Picture colours: '#' black, 'd' dark grey (20,20,20), 'g' light grey
// (200,200,200), '.' white, 'r' red, 'b' blue, 'o' black with alpha 128,
// ' ' transparent black, 't' transparent with colour bytes (9,9,9),
// 'w' white with alpha 254.
inline Rgba art_colour(char c) {
  static const std::map<char, Rgba> colours = {
      {'#', {0, 0, 0, 255}},      {'d', {20, 20, 20, 255}}, {'g', {200, 200, 200, 255}}, {'.', {255, 255, 255, 255}},
      {'r', {120, 0, 0, 255}},    {'b', {0, 0, 255, 255}},  {'o', {0, 0, 0, 128}},       {' ', {0, 0, 0, 0}},
      {'t', {9, 9, 9, 0}},        {'w', {255, 255, 255, 254}}};
  auto it = colours.find(c);
  if (it == colours.end()) ADD_FAILURE() << "no colour for '" << c << "'";
  return it == colours.end() ? Rgba{} : it->second;
}

inline Picture picture_from(const std::vector<std::string>& rows) {
  Picture p(static_cast<int>(rows.at(0).size()), static_cast<int>(rows.size()));
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) p.set(x, y, art_colour(rows[y].at(x)));
  return p;
}

// Masks: 'M' marked, 'T' traced, '.' clear, 'x' some other non-empty value.
inline Picture mask_from(const std::vector<std::string>& rows) {
  Picture p(static_cast<int>(rows.at(0).size()), static_cast<int>(rows.size()), kClear);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const char c = rows[y].at(x);
      p.set(x, y, c == 'M' ? kMark : c == 'T' ? kTrace : c == 'x' ? Rgba{1, 2, 3, 100} : kClear);
    }
  }
  return p;
}

inline std::vector<std::string> mask_art(const Picture& mask) {
  std::vector<std::string> rows;
  for (int y = 0; y < mask.height; ++y) {
    std::string row;
    for (int x = 0; x < mask.width; ++x) {
      const Rgba c = mask.at(x, y);
      row += c == kMark ? 'M' : c == kTrace ? 'T' : c == kClear ? '.' : 'x';
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace tavrin::test
