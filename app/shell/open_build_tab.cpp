// A build tab from a build project file: every per-tab value of the build
// tab gets its initial value here.
#include <cmath>
#include <cstring>

#include "build/cell_queries.hpp"
#include "build/project_pending.hpp"
#include "lib/colour.hpp"
#include "project/packed_layers.hpp"
#include "shell/project_files.hpp"
#include "rt/debug.hpp"
#include "shell/controller.hpp"
#include "shell/openers.hpp"

namespace tavrin {

namespace {

// Makes a second, separately owned buffer with the same bytes, so one can change or be freed
// without touching the other.
rt::Buffer copy_of(rt::Buffer b) {
  const int64_t n = rt::buffer_get_size(b);
  rt::Buffer out = rt::buffer_create(n, rt::buffer_fixed, 1);
  rt::buffer_copy(b, 0, n, out, 0);
  return out;
}

}  // namespace

// Fills the slot at tabIndex, which register_new_tab sets before it runs this as its fill step.
// The work goes in three stages: the layers and file values are taken over, the lookup tables are
// built from them, and the passes at the end work on the finished tab.
void build_import_file_from_tavr(Controller& c, BuildFileContents&& contents) {
  const int slot = c.projectState.tabIndex;
  BuildFileContents r = std::move(contents);
  const BuildMeta& m = r.meta;
  // A slot can have held an earlier tab. Starting from a fresh BuildTab leaves none of its values
  // behind, and a field not assigned below keeps its default.
  c.build[slot] = BuildTab{};
  BuildTab& t = c.build[slot];

  // Each release hands the buffer over to the tab, so the record no longer frees it when it goes
  // out of scope.
  t.buffBuildMainStitch = r.buff_main_stitch.release();
  t.buffBuildPartialStitch = r.buff_partial_stitch.release();
  t.buffBuildBackStitch = r.buff_back_stitch.release();
  t.buffBuildCompletedStitch = r.buff_completed.release();
  t.buffBuildSearchedStitch = r.buff_searched.release();

  // Keys and values are parallel arrays: entry i of one belongs to entry i of the other, so the
  // values must be at least as many as the keys.
  for (std::size_t i = 0; i < m.colorSymbolKey.size(); ++i)
    t.mapBuildColorsToSymbols[static_cast<uint32_t>(m.colorSymbolKey[i])] = static_cast<int>(m.colorSymbolVal[i]);
  t.buildToggleSearchedStitchesFlash = m.searchedStitchesFlash;
  t.buildLastRecTopLeftXArray = m.buildLastRecTopLeftXArray;
  t.buildLastRecTopLeftYArray = m.buildLastRecTopLeftYArray;
  t.buildToggleChangeTemplate = m.buildToggleChangeTemplate;
  t.buildToggleShowSquaresStitches = m.buildToggleShowSquaresStitches;
  t.buildAllowPadding = m.buildAllowPadding;
  t.buildTogglePadding = m.buildTogglePadding;
  t.buildPadLeft = m.buildPadLeft;
  t.buildPadTop = m.buildPadTop;
  t.buildPadRight = m.buildPadRight;
  t.buildPadBottom = m.buildPadBottom;
  t.buildBackgroundColor = m.buildBackgroundColor;
  // W and H count the padding, uw and uh do not. The main layer's buffer is read as uw x uh cells,
  // while the per-cell tables below are W x H.
  const int W = m.mainWidth, H = m.mainHeight, uw = m.unpaddedWidth(), uh = m.unpaddedHeight();
  t.buildMainStitchWidth = W;
  t.buildMainStitchHeight = H;
  t.buildPartialStitchWidth = r.partWidth;
  t.buildPartialStitchHeight = r.partHeight;
  t.buildBackStitchWidth = r.backWidth;
  t.buildBackStitchHeight = r.backHeight;
  t.buildBackStitchSegmentCount = 0;
  // A chart without a quarter-stitch layer has a record of zeros per cell.
  t.buffBuildPackedPartialStitch =
      t.buffBuildPartialStitch.is_none()
          ? rt::buffer_create(int64_t{16} * uw * uh, rt::buffer_fixed, 1)
          : create_packed_partial_stitch_buffer(t.buffBuildPartialStitch, r.partWidth, r.partHeight);
  UiTab& ui = c.ui[slot];
  ui.leftWindowPaneX = 270;
  ui.collapseTopPanel = false;
  ui.tabVisited = false;

  // The first undo entry gets copies, not the live handles, so that the tab and its history own
  // separate buffers.
  BuildTab::BuildUndoEntry first{copy_of(t.buffBuildCompletedStitch), copy_of(t.buffBuildSearchedStitch)};
  t.listBuildCompressedUndoRedo.push_back(std::move(first));
  // The values lie flat, three to a key: key 2 reads positions 6, 7 and 8.
  for (std::size_t i = 0; i < m.colorInfoKey.size(); ++i)
    t.mapBuildColorInfo[static_cast<uint32_t>(m.colorInfoKey[i])] = {m.colorInfoVal[3 * i], m.colorInfoVal[3 * i + 1],
                                                                     m.colorInfoVal[3 * i + 2]};
  t.buildUndoRedoIndex = 0;
  t.buildMainStitchTopLeftX = t.buildMainStitchTopLeftY = -1;
  t.buildViewTypeIndex = 0;
  t.buildCellSize = 8;
  t.buildToggleShowLedger = false;
  t.buildRecTopLeftXArray = t.buildRecTopLeftYArray = -1;
  t.buildSearchStitchesAlpha = 1;
  // These states mirror the tab's toggles, so they are taken after the file's values have been
  // assigned above.
  ui.GMS2ButtonState[1] = {0,
                           t.buildTogglePadding ? 1.0 : 0.0,
                           t.buildToggleSearchedStitchesFlash ? 1.0 : 0.0,
                           t.buildToggleDisplayBlockShowSearched ? 1.0 : 0.0,
                           t.buildDisplayDmcLedgerStitchPage,
                           t.buildPreviewColors ? 1.0 : 0.0,
                           t.buildToggleDisplayBlockMainStitches ? 1.0 : 0.0,
                           t.buildToggleDisplayBlockBackStitches ? 1.0 : 0.0};

  // Starting at -1 makes the table empty for a chart without symbols. Symbols 0, 2 and 5 give six
  // entries, of which 1, 3 and 4 stay colour 0.
  int largest = -1;
  for (const auto& [colour, symbol] : t.mapBuildColorsToSymbols) largest = std::max(largest, symbol);
  t.buildSymbolsToColors.assign(static_cast<std::size_t>(largest + 1), 0);
  // When two colours share a symbol, the one visited last stays in the table.
  for (const auto& [colour, symbol] : t.mapBuildColorsToSymbols) t.buildSymbolsToColors[symbol] = colour;
  t.buildTotalColors = static_cast<double>(t.mapBuildColorInfo.size());
  t.buildSymbolsInfoFlash.assign(t.buildSymbolsToColors.size(), false);
  t.buildStitchTotal.assign(t.mapBuildColorInfo.size(), 0);
  t.buildPaddingStitchIndex = -1;
  // Cells in the padding keep -1, because the loop below writes only the unpadded chart.
  t.buildSymbols.assign(static_cast<std::size_t>(W) * H, -1);
  t.buildBlackAndWhiteColors.assign(static_cast<std::size_t>(W) * H, -1);
  // Only whole tens count: a width of 95 gives 9.
  t.buildTotalPodsWidth = std::floor(W / 10.0);
  t.buildTotalPodsHeight = std::floor(H / 10.0);

  // A chart colour without a symbol takes the symbol of the black thread 310
  // when the chart has it, else symbol 0.
  const ThreadTable threads = thread_table(c.catalogue.mapAllColorsToInfo);
  // The search follows the file's key order and stops at the first match. Colours that the thread
  // table lacks are passed over.
  int fallback = 0;
  for (std::size_t i = 0; i < m.colorSymbolKey.size(); ++i) {
    auto it = threads.find(static_cast<uint32_t>(m.colorSymbolKey[i]));
    if (it != threads.end() && it->second.dmc == "310") {
      fallback = t.mapBuildColorsToSymbols[static_cast<uint32_t>(m.colorSymbolKey[i])];
      break;
    }
  }
  const auto* main = static_cast<const uint8_t*>(rt::buffer_get_address(t.buffBuildMainStitch));
  bool fellBack = false;
  for (int y = 0; y < uh; ++y)
    for (int x = 0; x < uw; ++x) {
      uint32_t v;
      // Cells are 4 bytes, row after row without padding: with uw = 100, cell (3, 2) is number 203
      // and starts at byte 812.
      std::memcpy(&v, main + 4 * (int64_t{y} * uw + x), 4);
      // The top byte is masked off, so only the 24 colour bits take part in the lookup.
      auto it = t.mapBuildColorsToSymbols.find(v & 0xFFFFFF);
      int symbol = fallback;
      if (it != t.mapBuildColorsToSymbols.end())
        symbol = it->second;
      else
        fellBack = true;
      // Chart cells move by the left and top padding: with 3 and 2, chart cell (0, 0) lands at (3,
      // 2).
      t.symbol_at(x + m.buildPadLeft, y + m.buildPadTop) = symbol;
      // In a chart without any symbols the table is empty and even the fallback 0 lies outside it;
      // the colour is then 0.
      const uint32_t colour =
          symbol < static_cast<int>(t.buildSymbolsToColors.size()) ? t.buildSymbolsToColors[symbol] : 0;
      t.black_and_white_at(x + m.buildPadLeft, y + m.buildPadTop) = get_black_and_white_color(Colour{colour}).bgr;
    }
  // Reported once after the loop, however many cells fell back.
  if (fellBack) rt::show_debug_message("Build chart colour without a symbol; using symbol " + std::to_string(fallback));

  // These passes come last because the tab's layers, sizes and symbol tables have to be in place
  // by then.
  build_extract_back_stitch_segments(c.build[c.projectState.tabIndex]);
  build_map_colors_to_indices_and_totals(build_tab_at(c.build, c.projectState.tabIndex));
  build_clear_fabric_completed_and_searched(build_tab_at(c.build, c.projectState.tabIndex));
  build_calculate_progress(build_tab_at(c.build, c.projectState.tabIndex));
  build_calculate_prior_searched_stitches(build_tab_at(c.build, c.projectState.tabIndex));
}

}  // namespace tavrin
