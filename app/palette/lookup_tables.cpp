// The colour lookup tables: built when their file is missing or damaged, then
// loaded whole and kept for the run.
#include "palette/lookup_tables.hpp"

#include <array>
#include <limits>
#include <vector>

#include "lib/lab.hpp"

namespace tavrin {

namespace {

// Steps of 4 visit each cell once, at its lowest corner: colour (7, 4, 255) falls in the cell
// sampled at (4, 4, 252), index 4223.
template <class CellFn>
void for_each_cell(CellFn fn) {
  for (int r = 0; r < 256; r += 4)
    for (int g = 0; g < 256; g += 4)
      for (int b = 0; b < 256; b += 4) fn(lookup_cell_index(r, g, b), rgb_to_lab(r, g, b));
}

// Takes over `b`: it is deleted whether or not the save worked, so callers must not touch it
// afterwards.
bool save_table(rt::Buffer b, const std::string& path) {
  bool ok = rt::buffer_save(b, path);
  rt::buffer_delete(b);
  return ok;
}

// Loads a table of exactly `size` bytes, building it first when the file is
// missing or of another size (a damaged table would fail every reader).
rt::Buffer load_table(const std::string& path, int64_t size, const auto& build) {
  auto load = [&]() {
    rt::Buffer b = rt::buffer_load_limited(path, size);
    // A file of the wrong size becomes none, like a missing one, so a single test below triggers
    // the build for both.
    if (!b.is_none() && rt::buffer_get_size(b) != size) {
      rt::buffer_delete(b);
      return rt::Buffer::none();
    }
    return b;
  };
  rt::Buffer b = rt::file_exists(path) ? load() : rt::Buffer::none();
  // Builds at most once; the second load checks the size again, and a failed build leaves none.
  if (b.is_none() && build()) b = load();
  return b;
}

}  // namespace

bool create_lab_lookup_table(const std::string& folder) {
  rt::Buffer buf = rt::buffer_create(kLabTableSize, rt::buffer_fixed, 1);
  for_each_cell([&](int64_t i, const Lab& lab) {
    // Six bytes per cell, so the third value of cell 10 starts at byte 64; an L of 53.24 is stored
    // as 5324.
    for (int k = 0; k < 3; ++k) rt::buffer_poke(buf, 6 * i + 2 * k, rt::buffer_s16, rt::round(lab[k] * 100.0));
  });
  return save_table(buf, folder + kLabTableFile);
}

bool create_dmc_lookup_table(rt::DsList listDmcColors, const std::string& folder) {
  const int64_t n = rt::ds_list_size(listDmcColors);
  std::vector<Lab> labs(static_cast<std::size_t>(n));
  std::vector<uint32_t> packed(static_cast<std::size_t>(n));
  for (int64_t j = 0; j < n; ++j) {
    auto v = static_cast<uint32_t>(rt::trunc_int(rt::as_number(rt::ds_list_find_value(listDmcColors, j))));
    // The list keeps red in the low byte, the table in bits 16 to 23: 0x0000FF becomes 0xFF0000.
    uint32_t red = v & 0xFF, green = (v >> 8) & 0xFF, blue = (v >> 16) & 0xFF;
    labs[j] = rgb_to_lab(red, green, blue);
    packed[j] = red << 16 | green << 8 | blue;
  }
  rt::Buffer buf = rt::buffer_create(kDmcTableSize, rt::buffer_fixed, 1);
  auto* out = static_cast<uint8_t*>(rt::buffer_get_address(buf));
  for_each_cell([&](int64_t i, const Lab& lab) {
    double best = std::numeric_limits<double>::infinity();
    uint32_t colour = 0;
    for (std::size_t j = 0; j < labs.size(); ++j) {
      double dl = lab[0] - labs[j][0], da = lab[1] - labs[j][1], db = lab[2] - labs[j][2];
      // Squared distance ranks threads as the true distance would, without a root per thread and
      // cell.
      double d = dl * dl + da * da + db * db;
      if (d < best) {  // strictly less: a tie keeps the earlier thread
        best = d;
        colour = packed[j];
      }
    }
    // Low byte first whatever the machine's byte order: 0x112233 is written as 33 22 11 00.
    for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<uint8_t>(colour >> (8 * k));
  });
  rt::buffer_mark_written(buf, 0, kDmcTableSize);
  return save_table(buf, folder + kDmcTableFile);
}

// `cat.listDmcColors` must be filled before this call, since a missing nearest-thread table is
// built from it.
void load_lookup_tables(ColourTableState& lab, CatalogueState& cat, const std::string& folder) {
  lab.buffLABLookUpTable =
      load_table(folder + kLabTableFile, kLabTableSize, [&] { return create_lab_lookup_table(folder); });
  cat.buffDmcLookUpTable = load_table(folder + kDmcTableFile, kDmcTableSize,
                                      [&] { return create_dmc_lookup_table(cat.listDmcColors, folder); });
}

}  // namespace tavrin
