#pragma once
// The DMC thread catalogue: the 20 x 26 picker grid sampled from the swatch
// sheet, the lists and maps through which the program looks threads up, the
// picker picture, and the data files the extension library reads.
#include <array>
#include <string>

#include "lib/owned.hpp"
#include "palette/catalogue_tables.hpp"
#include "rt/core.hpp"

namespace tavrin {

// Swatch sheet cells, in pixels; the colour of a cell is its top-left pixel.
inline constexpr int kSwatchCellWidth = 74;
inline constexpr int kSwatchCellHeight = 44;
// The black thread's cell: the only cell whose black sample is a thread.
inline constexpr int kBlackThreadColumn = 19;
inline constexpr int kBlackThreadRow = 24;
// Picker picture cells, in pixels.
inline constexpr int kPickerCellWidth = 15;
inline constexpr int kPickerCellHeight = 10;

template <class T>
using DmcGrid = std::array<std::array<T, kDmcRows>, kDmcColumns>;  // [column][row]

struct CatalogueState {
  DmcGrid<double> colorPickerDMC{};  // colour value 0xBBGGRR, -1 for an empty cell
  DmcGrid<std::string> colorPickerDMCNames{};
  DmcGrid<std::string> colorPickerDMCDescr{};
  double colorPickerDMCWidth = 0;
  double colorPickerDMCHeight = 0;
  // The picker picture, RGBA rows top to bottom; each picker shows it in a
  // surface of its own (MessageBoxState::surfColorPickerDMC).
  Owned<rt::Buffer> buffColorPickerDMC;
  Owned<rt::DsList> listDmcColors;
  Owned<rt::DsList> listDmcColorsNames;
  Owned<rt::DsMap> mapAllColorsToInfo;
  Owned<rt::DsMap> mapDmcNamesToColors;
  Owned<rt::DsMap> mapColorsToDmcNames;
  Owned<rt::Buffer> buffDmcColors;  // red, green, blue per thread
  Owned<rt::Buffer> buffDmcLookUpTable;
  // The palette text files give thread 310 a lighter black; nothing sets it.
  bool colorPalettesUseLighterBlack = false;
};

// Name of the swatch sheet among the program's data files.
inline constexpr const char* kSwatchSheetFile = "dmc_swatches.png";

// Reads the colour of every cell from the swatch sheet at `sheet_path`.
// Raises rt::Error when the sheet cannot be read or is too small for the grid.
DmcGrid<double> sample_swatch_sheet(const std::string& sheet_path);

void image_set_color_picker_dmc_names(CatalogueState& cat);
void image_set_color_picker_dmc_descriptions(CatalogueState& cat);

// Builds the whole catalogue from the swatch sheet: grid, names, picker
// picture and its buffer, lists, maps and the colour buffer.
void build_dmc_catalogue(CatalogueState& cat, const std::string& sheet_path);

// Writes dmc_colors.bin and dmc_color_names.bin into `folder` (ending with
// "/") when they are missing; existing files are left as they are.
void write_dmc_data_files(const CatalogueState& cat, const std::string& folder);

}  // namespace tavrin
