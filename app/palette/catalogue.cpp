// The DMC thread catalogue, built once at start-up from the swatch sheet and
// the generated name tables.
#include "palette/catalogue.hpp"

#include <png.h>

#include <vector>

#include "lib/colour.hpp"

namespace tavrin {

namespace {

bool is_black_thread_cell(int c, int r) { return c == kBlackThreadColumn && r == kBlackThreadRow; }

// A cell holds a thread when its sample is not black, or it is the black
// thread's cell.
bool cell_has_thread(const CatalogueState& cat, int c, int r) { return cat.colorPickerDMC[c][r] != -1; }

std::string hex_of(double colour) {
  auto v = static_cast<uint32_t>(rt::trunc_int(colour));
  return get_hex_string_from_color(v & 0xFF) + get_hex_string_from_color((v >> 8) & 0xFF) +
         get_hex_string_from_color((v >> 16) & 0xFF);
}

}  // namespace

DmcGrid<double> sample_swatch_sheet(const std::string& sheet_path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, sheet_path.c_str()))
    rt::raise("cannot read the swatch sheet " + sheet_path);
  image.format = PNG_FORMAT_RGBA;
  const uint32_t need_w = (kDmcColumns - 1) * kSwatchCellWidth + 1;
  const uint32_t need_h = (kDmcRows - 1) * kSwatchCellHeight + 1;
  if (image.width < need_w || image.height < need_h) {
    png_image_free(&image);
    rt::raise("the swatch sheet " + sheet_path + " is too small for the thread grid");
  }
  std::vector<png_byte> px(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) {
    png_image_free(&image);
    rt::raise("cannot decode the swatch sheet " + sheet_path);
  }
  DmcGrid<double> grid{};
  for (int r = 0; r < kDmcRows; ++r)
    for (int c = 0; c < kDmcColumns; ++c) {
      std::size_t at = (static_cast<std::size_t>(r) * kSwatchCellHeight * image.width +
                        static_cast<std::size_t>(c) * kSwatchCellWidth) * 4;
      double p = px[at] + 256.0 * px[at + 1] + 65536.0 * px[at + 2];
      grid[c][r] = p != 0 ? p : (is_black_thread_cell(c, r) ? 0 : -1);
    }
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
  cat.colorPickerDMC = sample_swatch_sheet(sheet_path);
  image_set_color_picker_dmc_names(cat);
  image_set_color_picker_dmc_descriptions(cat);

  // Picker picture: each thread a 15 x 10 rectangle, empty cells transparent.
  cat.colorPickerDMCWidth = kPickerCellWidth * kDmcColumns;
  cat.colorPickerDMCHeight = kPickerCellHeight * kDmcRows;
  const int64_t pw = kPickerCellWidth * kDmcColumns, ph = kPickerCellHeight * kDmcRows;
  cat.buffColorPickerDMC = rt::buffer_create(pw * ph * 4, rt::buffer_fixed, 1);
  rt::buffer_seek(cat.buffColorPickerDMC, rt::buffer_seek_start, 0);
  auto* pixels = static_cast<uint8_t*>(rt::buffer_get_address(cat.buffColorPickerDMC));
  for (int r = 0; r < kDmcRows; ++r)
    for (int c = 0; c < kDmcColumns; ++c) {
      if (!cell_has_thread(cat, c, r)) continue;
      auto v = static_cast<uint32_t>(cat.colorPickerDMC[c][r]);
      for (int y = r * kPickerCellHeight; y < (r + 1) * kPickerCellHeight; ++y)
        for (int x = c * kPickerCellWidth; x < (c + 1) * kPickerCellWidth; ++x) {
          uint8_t* p = pixels + (y * pw + x) * 4;
          p[0] = v & 0xFF;
          p[1] = (v >> 8) & 0xFF;
          p[2] = (v >> 16) & 0xFF;
          p[3] = 255;
        }
    }
  rt::buffer_mark_written(cat.buffColorPickerDMC, 0, pw * ph * 4);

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
      rt::ds_map_delete(cat.mapAllColorsToInfo, colour);
      rt::ds_map_add_map(cat.mapAllColorsToInfo, colour, info);
    }

  const int64_t n = rt::ds_list_size(cat.listDmcColors);
  cat.mapDmcNamesToColors = rt::ds_map_create();
  cat.mapColorsToDmcNames = rt::ds_map_create();
  cat.buffDmcColors = rt::buffer_create(3 * n, rt::buffer_fixed, 1);
  for (int64_t i = 0; i < n; ++i) {
    rt::Value colour = rt::ds_list_find_value(cat.listDmcColors, i);
    rt::Value name = rt::ds_list_find_value(cat.listDmcColorsNames, i);
    rt::ds_map_set(cat.mapDmcNamesToColors, name, colour);
    rt::ds_map_set(cat.mapColorsToDmcNames, colour, name);
    auto v = static_cast<uint32_t>(rt::as_number(colour));
    rt::buffer_write(cat.buffDmcColors, rt::buffer_u8, v & 0xFF);
    rt::buffer_write(cat.buffDmcColors, rt::buffer_u8, (v >> 8) & 0xFF);
    rt::buffer_write(cat.buffDmcColors, rt::buffer_u8, (v >> 16) & 0xFF);
  }
}

void write_dmc_data_files(const CatalogueState& cat, const std::string& folder) {
  const int64_t n = rt::ds_list_size(cat.listDmcColors);
  const std::string colours = folder + "dmc_colors.bin";
  if (!rt::file_exists(colours)) {
    rt::Buffer b = rt::buffer_create(8 * n, rt::buffer_fixed, 1);
    for (int64_t i = 0; i < n; ++i)
      rt::buffer_write(b, rt::buffer_f64, rt::as_number(rt::ds_list_find_value(cat.listDmcColors, i)));
    rt::buffer_save(b, colours);  // a failed save leaves the file missing: retried next start
    rt::buffer_delete(b);
  }
  const std::string names = folder + "dmc_color_names.bin";
  if (!rt::file_exists(names)) {
    rt::Buffer b = rt::buffer_create(1, rt::buffer_grow, 1);
    for (int64_t i = 0; i < n; ++i)
      rt::buffer_write(b, rt::buffer_string, rt::as_string(rt::ds_list_find_value(cat.listDmcColorsNames, i)));
    rt::buffer_save(b, names);
    rt::buffer_delete(b);
  }
}

}  // namespace tavrin
