#pragma once
// Buffer, grid-cell, bit-flag and container helpers. The free-if-exists
// helpers release a resource only when it is live; the caller then sets its
// own variable to none.
#include <concepts>
#include <cstdint>

#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/math.hpp"

namespace tavrin {

void delete_buffer(rt::Buffer b);

// One 32-bit little-endian cell of a stitch grid buffer `width` cells wide,
// at byte offset 4 * (y * width + x). The seek position never moves.
double buffer_read_xy(rt::Buffer b, int64_t x, int64_t y, int64_t width);
double buffer_read_xy_signed(rt::Buffer b, int64_t x, int64_t y, int64_t width);
void buffer_write_xy(rt::Buffer b, int64_t x, int64_t y, int64_t width, double value);
void buffer_write_xy_signed(rt::Buffer b, int64_t x, int64_t y, int64_t width, double value);

// Flag words are 64-bit; bits run from 0 to 63 (others raise rt::Error). A
// flag word given as a floating-point number is truncated toward zero.
int64_t bit_adjust(int64_t flags, int64_t bit, bool set);
// flags AND 2^bit: the bit's value, not 1.
int64_t bit_check(int64_t flags, int64_t bit);
template <std::floating_point F>
int64_t bit_adjust(F flags, int64_t bit, bool set) {
  return bit_adjust(rt::trunc_int(static_cast<double>(flags)), bit, set);
}
template <std::floating_point F>
int64_t bit_check(F flags, int64_t bit) {
  return bit_check(rt::trunc_int(static_cast<double>(flags)), bit);
}

// A grid of doubles kept in a buffer column by column: cell (x, y) at byte
// offset 8 * (x * height + y).
void convert_buffer_to_grid(rt::Buffer b, rt::DsGrid grid, int64_t width, int64_t height);
// A new fixed buffer of width * height doubles, seek position at its end.
rt::Buffer convert_grid_to_buffer(rt::DsGrid grid, int64_t width, int64_t height);

// A new map of keys[i] -> values[i] for every key; a repeated key keeps its
// last value, a missing value is undefined.
rt::DsMap ds_map_create_from_lists(rt::DsList keys, rt::DsList values);

}  // namespace tavrin
