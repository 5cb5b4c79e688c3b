#pragma once
// The colour lookup tables of api/colour.h, as the program writes them and the
// library reads them: a colour's cell and the L*a*b* table's entries.
#include <array>
#include <cstdint>

#include "api/colour.h"

namespace tavrin::colour {

// The table cell of a colour: the top six bits of each channel,
// (r >> 2) * 4096 + (g >> 2) * 64 + (b >> 2).
constexpr uint32_t table_index(uint32_t r, uint32_t g, uint32_t b) noexcept {
  return (r >> 2) * (TAVRIN_COLOUR_TABLE_SIDE * TAVRIN_COLOUR_TABLE_SIDE) + (g >> 2) * TAVRIN_COLOUR_TABLE_SIDE +
         (b >> 2);
}
static_assert(table_index(255, 255, 255) + 1 == TAVRIN_COLOUR_TABLE_ENTRIES);

// L*, a* and b* times 100 of entry index of an L*a*b* table's bytes (index
// below TAVRIN_COLOUR_TABLE_ENTRIES).
std::array<int16_t, 3> lab_table_entry(const uint8_t* table, uint32_t index) noexcept;

}  // namespace tavrin::colour
