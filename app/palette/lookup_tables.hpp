#pragma once
// The two 64 x 64 x 64 colour lookup tables: the CIE L*a*b* value of every
// cell (three signed 16-bit numbers, hundredths) and the nearest catalogue
// thread of every cell (R << 16 | G << 8 | B, 32 bits). A cell is
// (R >> 2) << 12 | (G >> 2) << 6 | (B >> 2), sampled at its darkest colour.
#include <cstdint>
#include <string>

#include "colour/lookup_table.hpp"
#include "palette/colour_table_state.hpp"
#include "palette/catalogue.hpp"

namespace tavrin {

inline constexpr int64_t kLookupCells = TAVRIN_COLOUR_TABLE_ENTRIES;
inline constexpr int64_t kLabTableSize = TAVRIN_COLOUR_LAB_TABLE_SIZE;
inline constexpr int64_t kDmcTableSize = TAVRIN_COLOUR_DMC_TABLE_SIZE;
inline constexpr const char* kLabTableFile = TAVRIN_COLOUR_LAB_TABLE_FILE;
inline constexpr const char* kDmcTableFile = TAVRIN_COLOUR_DMC_TABLE_FILE;

inline int64_t lookup_cell_index(int red, int green, int blue) {
  return ::tavrin::colour::table_index(static_cast<uint32_t>(red), static_cast<uint32_t>(green), static_cast<uint32_t>(blue));
}

// Build the table into `folder` (ending with "/"); false when the file could
// not be written.
bool create_lab_lookup_table(const std::string& folder);
bool create_dmc_lookup_table(rt::DsList listDmcColors, const std::string& folder);

// Loads both tables from `folder`, Lab first (into lab), the nearest-thread
// table into the catalogue,
// building a table whose file is missing or is not of the table's size. A
// table that still cannot be loaded leaves its handle at none.
void load_lookup_tables(ColourTableState& lab, CatalogueState& cat, const std::string& folder);

}  // namespace tavrin
