/*
 * Turns the shown image tab into a build tab by way of a file: pending edits are drawn in, the two
 * criteria are checked, the colours of the layers are gathered, and the project is saved, loaded
 * back and registered. main_copy prepares the full-stitch layer, scan then runs over the three
 * layers in turn to fill one shared set of colour tables, and build_tab_name supplies the name
 * used for both tab and file. The tab is made from what was read back, so a file that cannot be
 * opened yields no tab.
 */
#include "shell/convert_to_build.hpp"

#include <cmath>
#include <cstring>

#include "dialogs/message_box.hpp"
#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "lib/spinner.hpp"
#include "palette/non_dmc_search.hpp"
#include "project/build_file.hpp"
#include "project/chunk_file.hpp"
#include "project/open_file.hpp"
#include "shell/project_files.hpp"
#include "project/save_procedure.hpp"
#include "rt/files.hpp"
#include "rt/strings.hpp"
#include "shell/controller.hpp"
#include "shell/openers.hpp"
#include "shell/tab_activation.hpp"
#include "ui/layout.hpp"

namespace tavrin {

namespace {

constexpr const char* kBuildFailedText = "Failed to build##The build project could not be saved.###";

// Alpha is the top byte and the colour the low 24 bits. memcpy avoids a misaligned or aliased
// read; the caller keeps i inside the buffer.
uint32_t pixel(const uint8_t* p, int64_t i) {
  uint32_t v;
  std::memcpy(&v, p + 4 * i, 4);
  return v;
}

// The full-stitch layer with every empty, non-catalogue cell given the colour
// of thread 310 (its alpha kept), so that every cell has a thread.
Owned<rt::Buffer> main_copy(rt::Buffer main, const ThreadTable& threads, std::optional<uint32_t> black) {
  const int64_t size = rt::buffer_get_size(main);
  Owned<rt::Buffer> copy = rt::buffer_create(size, rt::buffer_fixed, 1);
  rt::buffer_copy(main, 0, size, copy, 0);
  if (!black) return copy;
  auto* p = static_cast<uint8_t*>(rt::buffer_get_address(copy));
  for (int64_t i = 0; i < size / 4; ++i) {
    const uint32_t v = pixel(p, i);
    // A cell of alpha 0 and colour 0x123456 that no thread has becomes alpha 0 with the colour of
    // thread 310. Opaque cells and cells already holding a thread's colour stay as they are.
    if ((v & 0xFF000000u) != 0xFF000000u && !threads.contains(v & 0xFFFFFF)) {
      const uint32_t w = (v & 0xFF000000u) | *black;
      std::memcpy(p + 4 * i, &w, 4);
    }
  }
  return copy;
}

template <class Take>
void scan(rt::Buffer b, int64_t w, int64_t h, ColourTables& t, const ThreadTable& threads, Take take) {
  if (b.is_none() || w <= 0 || h <= 0) return;
  const auto* p = static_cast<const uint8_t*>(rt::buffer_get_address(b));
  // The buffer's size caps the cell count, so a layer shorter than its dimensions claim is not
  // overread: 10 by 10 over 200 bytes scans 50 cells, not 100.
  const int64_t n = std::min(w * h, rt::buffer_get_size(b) / 4);
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t v = pixel(p, i);
    // Alpha is masked off before the lookup, so a colour met with different alphas enters the
    // tables once.
    if (take(v) && !t.has(v & 0xFFFFFF)) t.add(v & 0xFFFFFF, threads);
  }
}

}  // namespace

std::string build_criteria_text(std::optional<int> colours, double x, double y) {
  // Built by appending: GCC 12 at -O3 misreads some literal + string chains.
  std::string text(48, ' ');
  text.append("Failed to build").append(43, ' ').append("##1.) Color palette is smaller or equal to 80: ");
  if (!colours)
    text.append("unknown number of colors");
  else if (*colours > kMaxBuildColours)
    text.append(rt::string(*colours)).append(" colors");
  text.append("#").append("#2.) All colors converted to DMC colors: ");
  // A lone -1 blanks only its own side: x of -1 with y of 7 gives "[, 7]".
  if (x != -1 || y != -1) {
    text.append("[");
    if (x != -1) text.append(rt::string(x));
    text.append(", ");
    if (y != -1) text.append(rt::string(y));
    text.append("]");
  }
  text.append("##").append("#Use the Edit Colors button to change color palette to DMC colors.").append("####");
  return text;
}

std::string build_tab_name(Controller& c, const std::string& base) {
  const ProjectState& p = c.projectState;
  auto taken = [&](const std::string& n) {
    for (int64_t i = 0; i < rt::ds_list_size(p.listTabs); ++i) {
      rt::DsMap rec = rt::as_map(rt::ds_list_find_value(p.listTabs, i));
      // Only build tabs clash, so the image tab being converted does not block its own name.
      if (rt::as_number(rt::ds_map_find_value(rec, "type")) == kTabBuild &&
          rt::as_string(rt::ds_map_find_value(rec, "name")) == n)
        return true;
    }
    // A saved project that is not open counts too; without this the new file would take its path.
    return rt::file_exists(project_file_path(kTabBuild, n));
  };
  std::string name = base;
  for (int k = 0; taken(name); ++k) name = base + "(" + std::to_string(k) + ")";
  return name;
}

void image_toggle_build(Controller& c) {
  loading_wheel_start(c.lib);
  // Stops the spinner on every return below and when an exception leaves the function.
  struct SpinnerStop {
    ~SpinnerStop() { loading_wheel_stop(); }
  } stop;
  // The selection and magic wand surfaces go into the main surface first, so that the colour
  // count, the thread check and the layers taken below include them.
  image_draw_select_surfaces_to_main_surface(c.image[c.projectState.tabIndex], true);
  image_draw_magic_wand_surface_to_main_surface(c.image[c.projectState.tabIndex]);

  ProjectState& p = c.projectState;
  ImageTab& tab = c.image[p.tabIndex];
  // An unknown count (one that failed) refuses as too many colours does.
  const std::optional<int> colours =
      image_ensure_colour_count(c.image[c.projectState.tabIndex]) ? std::optional<int>(static_cast<int>(tab.imageTotalUniqueColors[0])) : std::nullopt;
  const std::array<double, 3> foreign = image_find_non_dmc_pixels(c.image[c.projectState.tabIndex], c.catalogue);
  const bool fewEnough = colours && *colours <= kMaxBuildColours, found = foreign[0] != 0;
  tab.imageBuildOrExportChartCriteria = {fewEnough ? 1.0 : 0.0, found ? 0.0 : 1.0};
  if (!fewEnough || found) {
    show_message_box(c.ui, build_criteria_text(colours, foreign[1], foreign[2]), messageBoxCriteriaFailed);
    return;
  }

  const LayerBuffers layers = image_get_current_buffers(tab);
  if (layers[kLayerMain].is_none()) {
    show_message_box(c.ui, kBuildFailedText, messageBoxSaveFailed);
    return;
  }
  const int W = tab.imageMainStitchWidth, H = tab.imageMainStitchHeight;
  const ThreadTable threads = thread_table(c.catalogue.mapAllColorsToInfo);
  Owned<rt::Buffer> main = main_copy(layers[kLayerMain], threads, thread_310_colour(c.catalogue.mapAllColorsToInfo));
  ColourTables tables;
  // Non-opaque cells count here if their colour is a thread's, which brings in thread 310 for the
  // cells main_copy filled. The other two layers were not filled, so only their opaque cells
  // count.
  scan(main, W, H, tables, threads, [&](uint32_t v) { return (v >> 24) == 255 || threads.contains(v & 0xFFFFFF); });
  auto opaque = [](uint32_t v) { return (v >> 24) == 255; };
  scan(layers[kLayerPartial], tab.imagePartialStitchWidth, tab.imagePartialStitchHeight, tables, threads, opaque);
  scan(layers[kLayerBack], tab.imageBackStitchWidth, tab.imageBackStitchHeight, tables, threads, opaque);

  BuildSaveRequest r;
  r.mainWidth = W;
  r.mainHeight = H;
  r.partWidth = tab.imagePartialStitchWidth;
  r.partHeight = tab.imagePartialStitchHeight;
  r.backWidth = tab.imageBackStitchWidth;
  r.backHeight = tab.imageBackStitchHeight;
  r.searchedStitchesFlash = true;
  const int halfW = W / 2, halfH = H / 2;
  // Rounds the middle down to a multiple of ten: a width of 137 gives 68, then 60.
  r.lastRecTopLeftX = halfW - halfW % 10;
  r.lastRecTopLeftY = halfH - halfH % 10;
  r.toggleChangeTemplate = r.toggleShowSquaresStitches = true;
  r.allowPadding = W % 10 != 0 || H % 10 != 0;
  r.backgroundColor = tab.imageBlendBackgroundColor.bgr;

  const std::string name = build_tab_name(c, p.targetFileName);
  const std::string path = project_file_path(kTabBuild, name);
  bool saved = false;
  try {
    // One buffer serves as both of the last two chunks. Starting the product with a 64-bit 4 keeps
    // it from overflowing int.
    Owned<rt::Buffer> zeros = rt::buffer_create(int64_t{4} * W * H, rt::buffer_fixed, 1);
    rt::buffer_mark_written(zeros, 0, rt::buffer_get_size(zeros));
    const rt::Buffer chunks[] = {main, layers[kLayerPartial], layers[kLayerBack], zeros, zeros};
    // The layers go to the file from where they lie.
    const ChunkFilePieces file(kBuildFileMagic, kConvertedFileVersion, build_file_json(r, tables), chunks);
    saved = save_project_pieces(file.pieces(), path);
    // The pieces refer to this memory, so it is released only after the write, and before the
    // read-back allocates the layers anew.
    main.reset();
  } catch (const rt::Error&) {
    saved = false;
  }
  std::optional<BuildFileContents> contents = saved ? build_load_file(path) : std::nullopt;
  if (!contents) {
    // A file that cannot be opened would only come back at the next start.
    if (saved) rt::file_delete(path);
    show_message_box(c.ui, kBuildFailedText, messageBoxSaveFailed);
    return;
  }
  register_new_tab(
      c, kTabBuild, name,
      [&] {
        build_import_file_from_tavr(c, std::move(*contents));
        return true;
      },
      false);
  c.ui.fadeToBlackAlpha = 0.75;
  set_view_to_tab(c);
}

}  // namespace tavrin
