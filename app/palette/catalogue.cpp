// The DMC thread catalogue, built once at start-up from the swatch sheet and
// the generated name tables.
#include "api/palette.h"
#include "palette/catalogue.hpp"

#include "lib/colour.hpp"
#include "rt/graphics.hpp"

namespace tavrin {

namespace {

bool is_black_thread_cell(int c, int r) { return c == kBlackThreadColumn && r == kBlackThreadRow; }

// A cell holds a thread when its sample is not black, or it is the black
// thread's cell.
bool cell_has_thread(const CatalogueState& cat, int c, int r) { return cat.colorPickerDMC[c][r] != -1; }

// Red is in the low byte of the colour value, so the bytes are taken from low to high to put red
// first: 0x332211 gives the texts for 0x11, 0x22 and 0x33 in that order.
std::string hex_of(double colour) {
  auto v = static_cast<uint32_t>(rt::trunc_int(colour));
  return get_hex_string_from_color(v & 0xFF) + get_hex_string_from_color((v >> 8) & 0xFF) +
         get_hex_string_from_color((v >> 16) & 0xFF);
}

}  // namespace

DmcGrid<double> sample_swatch_sheet(const std::string& sheet_path) {
  rt::Sprite sheet = rt::sprite_add(sheet_path, 1, false, false, 0, 0);
  if (!rt::sprite_exists(sheet)) rt::raise("cannot read the swatch sheet " + sheet_path);
  const int w = rt::sprite_get_width(sheet), h = rt::sprite_get_height(sheet);
  // Only the top-left pixel of a cell is sampled, so the last column and row need just one pixel
  // each: the smallest sheet accepted is 19 * 74 + 1 = 1407 wide and 25 * 44 + 1 = 1101 high.
  if (w < (kDmcColumns - 1) * kSwatchCellWidth + 1 || h < (kDmcRows - 1) * kSwatchCellHeight + 1) {
    // Raising leaves the function, so the sprite has to be deleted first.
    rt::sprite_delete(sheet);
    rt::raise("the swatch sheet " + sheet_path + " is too small for the thread grid");
  }
  // The sheet is drawn onto a surface of its own size and sampled there.
  rt::Surface surf = rt::surface_create(w, h);
  rt::surface_set_target(surf);
  rt::draw_sprite(sheet, 0, 0, 0);
  rt::surface_reset_target();
  rt::sprite_delete(sheet);
  DmcGrid<double> grid{};
  for (int r = 0; r < kDmcRows; ++r)
    for (int c = 0; c < kDmcColumns; ++c) {
      const double p = rt::surface_getpixel(surf, c * kSwatchCellWidth, r * kSwatchCellHeight).bgr;
      // Black doubles as the sheet's empty colour, so -1 marks an empty cell and keeps 0 free for
      // a real thread: a black sample at column 19, row 24 stays 0, while one anywhere else
      // becomes -1.
      grid[c][r] = p != 0 ? p : (is_black_thread_cell(c, r) ? 0 : -1);
    }
  rt::surface_free(surf);
  return grid;
}

void image_set_color_picker_dmc_names(CatalogueState& cat) {
  for (int c = 0; c < kDmcColumns; ++c)
    for (int r = 0; r < kDmcRows; ++r) cat.colorPickerDMCNames[c][r] = kDmcCellNumbers[c][r];
}

void image_set_color_picker_dmc_descriptions(CatalogueState& cat) {
  for (int c = 0; c < kDmcColumns; ++c)
    for (int r = 0; r < kDmcRows; ++r) cat.colorPickerDMCDescr[c][r] = kDmcCellNames[c][r];
}

void build_dmc_catalogue(CatalogueState& cat, const std::string& sheet_path) {
  // The grid and both text tables are filled first because the picture, lists and maps below are
  // built from them.
  cat.colorPickerDMC = sample_swatch_sheet(sheet_path);
  image_set_color_picker_dmc_names(cat);
  image_set_color_picker_dmc_descriptions(cat);

  // Picker picture: each thread a 15 x 10 rectangle, empty cells transparent.
  cat.colorPickerDMCWidth = kPickerCellWidth * kDmcColumns;
  cat.colorPickerDMCHeight = kPickerCellHeight * kDmcRows;
  const int pw = kPickerCellWidth * kDmcColumns, ph = kPickerCellHeight * kDmcRows;
  // Drawn once into a working surface; each picker makes its own surface from
  // the buffer.
  const rt::Surface picture = rt::surface_create(pw, ph);
  rt::surface_set_target(picture);
  // Empty cells are skipped in the loop, so this clear to alpha 0 is what makes them transparent.
  rt::draw_clear_alpha(rt::Colour(0), 0);
  for (int r = 0; r < kDmcRows; ++r)
    for (int c = 0; c < kDmcColumns; ++c) {
      // Has to come before the cast below: -1 is no colour, and converting a negative double to an
      // unsigned type is undefined.
      if (!cell_has_thread(cat, c, r)) continue;
      const rt::Colour p(static_cast<uint32_t>(cat.colorPickerDMC[c][r]));
      const double x = c * kPickerCellWidth, y = r * kPickerCellHeight;
      // The far corner belongs to the rectangle, hence the - 1: column 0 covers x 0 to 14 and
      // column 1 starts at 15.
      rt::draw_rectangle_colour(x, y, x + kPickerCellWidth - 1, y + kPickerCellHeight - 1, p, p, p, p, false);
    }
  rt::surface_reset_target();
  // Four bytes a pixel for 300 x 260 pixels, 312000 bytes in all. The pixels are copied here
  // before the working surface is freed.
  cat.buffColorPickerDMC = rt::buffer_create(int64_t{pw} * ph * 4, rt::buffer_fixed, 1);
  rt::buffer_seek(cat.buffColorPickerDMC, rt::buffer_seek_start, 0);
  rt::buffer_get_surface(cat.buffColorPickerDMC, picture, 0);
  rt::surface_free(picture);

  // The two lists grow together, so index i is the same thread in both. Their order, row by row
  // and left to right within a row, carries over to buffDmcColors and the data files.
  cat.listDmcColors = rt::ds_list_create();
  cat.listDmcColorsNames = rt::ds_list_create();
  cat.mapAllColorsToInfo = rt::ds_map_create();
  for (int r = 0; r < kDmcRows; ++r)
    for (int c = 0; c < kDmcColumns; ++c) {
      if (!cell_has_thread(cat, c, r)) continue;
      double colour = cat.colorPickerDMC[c][r];
      rt::ds_list_add(cat.listDmcColors, colour);
      rt::ds_list_add(cat.listDmcColorsNames, cat.colorPickerDMCNames[c][r]);
      rt::DsMap info = rt::ds_map_create();
      rt::ds_map_set(info, "DMC", cat.colorPickerDMCNames[c][r]);
      rt::ds_map_set(info, "descr", cat.colorPickerDMCDescr[c][r]);
      rt::ds_map_set(info, "hex", hex_of(colour));
      // A later cell of the same colour replaces the earlier one's info.
      if (rt::ds_map_is_map(cat.mapAllColorsToInfo, colour))
        rt::ds_map_destroy(rt::as_map(rt::ds_map_find_value(cat.mapAllColorsToInfo, colour)));
      // The old info map is destroyed before its key goes, because without the key its handle
      // could no longer be found.
      rt::ds_map_delete(cat.mapAllColorsToInfo, colour);
      rt::ds_map_add_map(cat.mapAllColorsToInfo, colour, info);
    }

  const int64_t n = rt::ds_list_size(cat.listDmcColors);
  cat.mapDmcNamesToColors = rt::ds_map_create();
  cat.mapColorsToDmcNames = rt::ds_map_create();
  // Three bytes for each thread, exactly what the loop below writes into this fixed-size buffer.
  cat.buffDmcColors = rt::buffer_create(3 * n, rt::buffer_fixed, 1);
  for (int64_t i = 0; i < n; ++i) {
    rt::Value colour = rt::ds_list_find_value(cat.listDmcColors, i);
    rt::Value name = rt::ds_list_find_value(cat.listDmcColorsNames, i);
    rt::ds_map_set(cat.mapDmcNamesToColors, name, colour);
    // When two threads share a colour, the later name replaces the earlier one, in step with
    // mapAllColorsToInfo; in the map above, both names still lead to the colour.
    rt::ds_map_set(cat.mapColorsToDmcNames, colour, name);
    auto v = static_cast<uint32_t>(rt::as_number(colour));
    // Red goes first, so 0x332211 is stored as the bytes 0x11, 0x22, 0x33.
    rt::buffer_write(cat.buffDmcColors, rt::buffer_u8, v & 0xFF);
    rt::buffer_write(cat.buffDmcColors, rt::buffer_u8, (v >> 8) & 0xFF);
    rt::buffer_write(cat.buffDmcColors, rt::buffer_u8, (v >> 16) & 0xFF);
  }
}

// Each file is tested and written on its own, so when just one is missing the other stays
// untouched.
void write_dmc_data_files(const CatalogueState& cat, const std::string& folder) {
  const int64_t n = rt::ds_list_size(cat.listDmcColors);
  const std::string colours = folder + TAVRIN_PALETTE_THREAD_COLOURS_FILE;
  if (!rt::file_exists(colours)) {
    // A colour takes 8 bytes as a 64-bit float, so thread i starts at byte 8 * i.
    rt::Buffer b = rt::buffer_create(8 * n, rt::buffer_fixed, 1);
    for (int64_t i = 0; i < n; ++i)
      rt::buffer_write(b, rt::buffer_f64, rt::as_number(rt::ds_list_find_value(cat.listDmcColors, i)));
    rt::buffer_save(b, colours);  // a failed save leaves the file missing: retried next start
    rt::buffer_delete(b);
  }
  const std::string names = folder + TAVRIN_PALETTE_THREAD_NAMES_FILE;
  if (!rt::file_exists(names)) {
    // Names differ in length, so the total isn't known beforehand and the buffer grows from one
    // byte. They are written in list order, matching the order of the colours above.
    rt::Buffer b = rt::buffer_create(1, rt::buffer_grow, 1);
    for (int64_t i = 0; i < n; ++i)
      rt::buffer_write(b, rt::buffer_string, rt::as_string(rt::ds_list_find_value(cat.listDmcColorsNames, i)));
    rt::buffer_save(b, names);
    rt::buffer_delete(b);
  }
}

}  // namespace tavrin
