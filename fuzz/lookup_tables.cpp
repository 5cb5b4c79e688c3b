// The two colour lookup tables loaded from arbitrary files: the first byte
// picks the table; the rest is repeated to the table's exact size (loaded as
// it is) or, after a first byte of 0xFE or 0xFF, written as it is (of another
// size: rebuilt, which is slow and the same every time, so kept rare). Either
// way both tables end up loaded with their exact sizes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "palette/lookup_tables.hpp"
#include "private_save_area.hpp"
#include "reused_buffer.hpp"

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string folder = private_save_area() + "install/";
  const bool lab_table = (data[0] & 1) != 0, tiled = data[0] < 0xFE;
  const int64_t table_size = lab_table ? kLabTableSize : kDmcTableSize;
  ++data;
  --size;
  static ReusedBuffer tile;
  if (tiled && size > 0) {
    unsigned char* bytes = tile.room(static_cast<size_t>(table_size));
    for (int64_t i = 0; i < table_size; ++i) bytes[i] = data[static_cast<size_t>(i) % size];
    write_bytes(folder + (lab_table ? kLabTableFile : kDmcTableFile), bytes, static_cast<size_t>(table_size));
  } else {
    write_bytes(folder + (lab_table ? kLabTableFile : kDmcTableFile), data, size);
  }
  ColourTableState lab;
  // On the heap: Debian's clang 14 crashes on a catalogue state built in place.
  auto owned = std::make_unique<CatalogueState>();
  CatalogueState& cat = *owned;
  // Three threads keep a rebuilt nearest-thread table cheap.
  cat.listDmcColors = rt::ds_list_create();
  for (double c : {0x2030F0, 0x10A040, 0xFFFFFF}) rt::ds_list_add(cat.listDmcColors, c);
  load_lookup_tables(lab, cat, folder);
  if (lab.buffLABLookUpTable.is_none() || cat.buffDmcLookUpTable.is_none() ||
      rt::buffer_get_size(lab.buffLABLookUpTable) != kLabTableSize ||
      rt::buffer_get_size(cat.buffDmcLookUpTable) != kDmcTableSize)
    std::abort();
  // A lookup as the colour tools make one.
  rt::buffer_peek(lab.buffLABLookUpTable, 6 * lookup_cell_index(255, 128, 3), rt::buffer_s16);
  rt::buffer_peek(cat.buffDmcLookUpTable, 4 * lookup_cell_index(255, 128, 3), rt::buffer_u32);
  rt::buffer_delete(lab.buffLABLookUpTable);
  rt::buffer_delete(cat.buffDmcLookUpTable);
  rt::ds_list_destroy(cat.listDmcColors);
  return 0;
}
