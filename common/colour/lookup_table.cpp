/*
 * Copies three 16-bit numbers out of a byte table with memcpy, so the table needs no alignment;
 * the caller keeps the index in range.
 */
#include "colour/lookup_table.hpp"

#include <bit>
#include <cstddef>
#include <cstring>

namespace tavrin::colour {

static_assert(std::endian::native == std::endian::little, "the table's numbers are little-endian");

std::array<int16_t, 3> lab_table_entry(const uint8_t* table, uint32_t index) noexcept {
  std::array<int16_t, 3> v;
  std::memcpy(v.data(), table + std::size_t{index} * TAVRIN_COLOUR_LAB_TABLE_ENTRY_SIZE, sizeof v);
  return v;
}

}  // namespace tavrin::colour
