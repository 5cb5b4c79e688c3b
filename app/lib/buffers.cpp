/*
 * Wraps the runtime's buffers, grids, lists and maps in small helpers. The four cell accessors
 * share one offset formula, and both flag functions share one range-checked mask. The two grid
 * converters walk columns in the same order, so one can load what the other wrote. Functions that
 * create a container hand it to the caller, or destroy it themselves if filling it throws.
 */
#include "lib/buffers.hpp"

#include <string>

#include "rt/error.hpp"

namespace tavrin {

void delete_buffer(rt::Buffer b) {
  if (rt::buffer_exists(b)) rt::buffer_delete(b);
}

namespace {

// Cell (3, 2) of a grid 10 wide is at 4 * 23 = 92. x must stay below width, since x = width
// already names the next row's first cell.
int64_t cell_offset(int64_t x, int64_t y, int64_t width) { return 4 * (y * width + x); }

uint64_t bit_mask(int64_t bit, const char* script) {
  // Checked before shifting, because C++ leaves a shift by a negative count or by 64 and more
  // undefined.
  if (bit < 0 || bit > 63) rt::raise(std::string(script) + ": bit number " + std::to_string(bit) + " outside 0-63");
  return uint64_t{1} << bit;
}

}  // namespace

double buffer_read_xy(rt::Buffer b, int64_t x, int64_t y, int64_t width) {
  return rt::as_number(rt::buffer_peek(b, cell_offset(x, y, width), rt::buffer_u32));
}

// The same four bytes read differently here: all bits set give -1, but 4294967295 in the unsigned
// version.
double buffer_read_xy_signed(rt::Buffer b, int64_t x, int64_t y, int64_t width) {
  return rt::as_number(rt::buffer_peek(b, cell_offset(x, y, width), rt::buffer_s32));
}

void buffer_write_xy(rt::Buffer b, int64_t x, int64_t y, int64_t width, double value) {
  rt::buffer_poke(b, cell_offset(x, y, width), rt::buffer_u32, value);
}

void buffer_write_xy_signed(rt::Buffer b, int64_t x, int64_t y, int64_t width, double value) {
  rt::buffer_poke(b, cell_offset(x, y, width), rt::buffer_s32, value);
}

int64_t bit_adjust(int64_t flags, int64_t bit, bool set) {
  uint64_t mask = bit_mask(bit, "bit_adjust");
  auto word = static_cast<uint64_t>(flags);
  // With flags 5, setting bit 1 gives 7 and clearing bit 0 gives 4.
  return static_cast<int64_t>(set ? (word | mask) : (word & ~mask));
}

int64_t bit_check(int64_t flags, int64_t bit) {
  // Bit 63 comes out negative, so test the result against 0 for inequality, not with > 0.
  return static_cast<int64_t>(static_cast<uint64_t>(flags) & bit_mask(bit, "bit_check"));
}

void convert_buffer_to_grid(rt::Buffer b, rt::DsGrid grid, int64_t width, int64_t height) {
  for (int64_t x = 0; x < width; ++x)
    for (int64_t y = 0; y < height; ++y)
      rt::ds_grid_set(grid, x, y, rt::buffer_peek(b, 8 * (x * height + y), rt::buffer_f64));
}

rt::Buffer convert_grid_to_buffer(rt::DsGrid grid, int64_t width, int64_t height) {
  if (width < 0 || height < 0) rt::raise("convert_grid_to_buffer: negative grid size");
  rt::Buffer b = rt::buffer_create(width * height * 8, rt::buffer_fixed, 1);
  try {
    // The writes are sequential, so this loop order alone puts each cell at its offset: in a 2 x 3
    // grid, cell (1, 2) is the sixth value, at byte 40.
    for (int64_t x = 0; x < width; ++x)
      for (int64_t y = 0; y < height; ++y) rt::buffer_write(b, rt::buffer_f64, rt::as_number(rt::ds_grid_get(grid, x, y)));
  } catch (...) {
    // The caller has not received the handle yet, so nobody else could release the buffer.
    rt::buffer_delete(b);
    throw;
  }
  return b;
}

rt::DsMap ds_map_create_from_lists(rt::DsList keys, rt::DsList values) {
  int64_t n = rt::ds_list_size(keys);
  rt::DsMap m = rt::ds_map_create();
  try {
    // The key list sets the count, so surplus values are ignored.
    for (int64_t i = 0; i < n; ++i) rt::ds_map_set(m, rt::ds_list_find_value(keys, i), rt::ds_list_find_value(values, i));
  } catch (...) {
    rt::ds_map_destroy(m);
    throw;
  }
  return m;
}

}  // namespace tavrin
