// The Export Chart panel mode: the chart checks on the way in, the stitch
// count of every colour for the legend, and the way out.
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "export/chart_export.hpp"
#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "image/tools.hpp"
#include "image/view_fit.hpp"
#include "lib/spinner.hpp"
#include "palette/non_dmc_search.hpp"
#include "rt/ds.hpp"
#include "rt/strings.hpp"

namespace tavrin {

namespace {

constexpr double kMaxChartColours = 80;
// Totals are kept in sixteenths of a stitch: a full stitch 16, a quarter-stitch
// pixel 4, a back-stitch pixel 1.
constexpr int64_t kFull = 16, kQuarter = 4, kBack = 1;

struct CountedColour {
  uint32_t colour;
  int64_t total;  // sixteenths
  int layer, x, y;  // where it was first met
};

std::string criteria_text(double n, bool tooMany, const std::string& position) {
  return std::string(43, ' ') + "Failed to export chart" + std::string(36, ' ') +
         "##1.) Color palette is smaller or equal to 80: " + (tooMany ? rt::string(n) + " colors" : "") + "#" +
         "#2.) All colors converted to DMC colors: " + position + "#" + "#" +
         "#Use the Edit Colors button to change color palette to DMC colors." + "#" + "#" + "#" + "#";
}

std::string position_text(int x, int y) {
  const std::string xs = x == -1 ? "" : std::to_string(x), ys = y == -1 ? "" : std::to_string(y);
  return xs.empty() && ys.empty() ? "" : "[" + xs + ", " + ys + "]";
}

// A table of one index per 24-bit colour (0: not met), mapped once from the
// system: its pages stay untouched (and zero) until a colour lands in them,
// so a chart of a few dozen colours keeps a few dozen pages of it. Each count
// sets the entries it used back to 0.
uint32_t* colour_slots() {
  static uint32_t* slots = [] {
    void* p = ::mmap(nullptr, (size_t{1} << 24) * sizeof(uint32_t), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint32_t*>(p);
  }();
  return slots;
}

// Whether the N pixels (a multiple of 4) from p all hold the value v.
template <int N>
bool same_run(const uint8_t* p, uint32_t v) {
#if defined(__SSE2__)
  const __m128i want = _mm_set1_epi32(static_cast<int>(v));
  __m128i all = _mm_set1_epi32(-1);
  for (int k = 0; k < N / 4; ++k)
    all = _mm_and_si128(all, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p) + k), want));
  return _mm_movemask_epi8(all) == 0xFFFF;
#else
  uint32_t q[N];
  std::memcpy(q, p, sizeof q);
  uint32_t diff = 0;
  for (int k = 0; k < N; ++k) diff |= q[k] ^ v;
  return diff == 0;
#endif
}

}  // namespace

bool image_export_chart_count_colours(ImageTab& t, const CatalogueState& catalogue, int& badX, int& badY) {
  rt::DsMap indices = t.mapImageColorsToIndices, totals = t.mapImageColorsToTotalCounts;
  if (indices.is_none() || !rt::ds_exists(indices)) t.mapImageColorsToIndices = indices = rt::ds_map_create();
  if (totals.is_none() || !rt::ds_exists(totals)) t.mapImageColorsToTotalCounts = totals = rt::ds_map_create();
  rt::ds_map_clear(indices);
  rt::ds_map_clear(totals);

  uint32_t* const slots = colour_slots();
  if (slots == nullptr) return false;
  std::vector<CountedColour> colours;
  // Totals per slot in four lanes, so that neighbouring pixels of one colour
  // do not wait on each other's sum; slot 0 takes the pixels that do not
  // count.
  std::array<std::vector<int64_t>, 4> lanes;
  for (auto& l : lanes) l.assign(1, 0);
  const LayerBuffers layers = image_get_current_buffers(t);
  const int sizes[3][2] = {{t.imageMainStitchWidth, t.imageMainStitchHeight},
                           {t.imagePartialStitchWidth, t.imagePartialStitchHeight},
                           {t.imageBackStitchWidth, t.imageBackStitchHeight}};
  for (int layer = 0; layer < 3; ++layer) {
    const int w = sizes[layer][0], h = sizes[layer][1];
    const rt::Buffer b = layers[static_cast<size_t>(layer)];
    if (w < 1 || h < 1 || !rt::buffer_exists(b) || rt::buffer_get_size(b) < int64_t{w} * h * 4) continue;
    const auto* px = static_cast<const uint8_t*>(rt::buffer_get_address(b));
    const int64_t n = int64_t{w} * h;
    const int64_t weight = layer == kLayerMain ? kFull : layer == kLayerPartial ? kQuarter : kBack;
    // A colour first met in the back-stitch layer starts at one stitch.
    const int64_t first = layer == kLayerPartial ? kQuarter : kFull;
    const bool anyAlpha = layer == kLayerMain;
    int64_t* lane[4] = {lanes[0].data(), lanes[1].data(), lanes[2].data(), lanes[3].data()};
    uint32_t prev = 0;
    uint32_t prevSlot = 0;
    for (int64_t i = 0; i < n;) {
      // Runs of one value (empty cells, blocks of one colour) go sixteen or
      // four pixels at a time.
      if (i > 0 && i + 16 <= n && same_run<16>(px + i * 4, prev)) {
        lane[(i >> 4) & 3][prevSlot] += 16 * weight;
        i += 16;
        continue;
      }
      if (i > 0 && i + 4 <= n && same_run<4>(px + i * 4, prev)) {
        lane[(i >> 2) & 3][prevSlot] += 4 * weight;
        i += 4;
        continue;
      }
      uint32_t v;
      std::memcpy(&v, px + i * 4, 4);
      const uint32_t alpha = v >> 24;
      // Full stitches count at any alpha but 0; the finer layers only fully
      // opaque pixels.
      const bool counts = anyAlpha ? alpha != 0 : alpha == 255;
      uint32_t slot = slots[v & 0xFFFFFFu];
      if (slot == 0 && counts) [[unlikely]] {
        colours.push_back({v & 0xFFFFFFu, 0, layer, static_cast<int>(i % w), static_cast<int>(i / w)});
        slot = static_cast<uint32_t>(colours.size());
        slots[v & 0xFFFFFFu] = slot;
        for (int k = 0; k < 4; ++k) {
          lanes[static_cast<size_t>(k)].push_back(0);
          lane[k] = lanes[static_cast<size_t>(k)].data();
        }
        lane[0][slot] = first - weight;
      }
      prev = v;
      prevSlot = counts ? slot : 0;
      lane[i & 3][prevSlot] += weight;
      ++i;
    }
  }
  for (size_t k = 0; k < colours.size(); ++k) {
    colours[k].total = lanes[0][k + 1] + lanes[1][k + 1] + lanes[2][k + 1] + lanes[3][k + 1];
    slots[colours[k].colour] = 0;
  }

  const rt::DsMap dmc = catalogue.mapColorsToDmcNames;
  for (size_t i = 0; i < colours.size(); ++i) {
    const CountedColour& k = colours[i];
    if (dmc.is_none() || !rt::ds_exists(dmc) || !rt::ds_map_exists(dmc, static_cast<double>(k.colour))) {
      // Reported in stitches, as the non-DMC search reports its finds.
      const int per = k.layer == kLayerMain ? 1 : k.layer == kLayerPartial ? 2 : 8;
      badX = k.x / per;
      badY = k.y / per;
      rt::ds_map_clear(indices);
      rt::ds_map_clear(totals);
      return false;
    }
  }
  for (size_t i = 0; i < colours.size(); ++i) {
    rt::ds_map_set(indices, static_cast<double>(colours[i].colour), static_cast<double>(i));
    rt::ds_map_set(totals, static_cast<double>(colours[i].colour), static_cast<double>(colours[i].total / kFull));
  }
  return true;
}

void image_toggle_export_chart(ImageTab& t, ProjectTab& project, ExportTab& exports, const CatalogueState& catalogue,
                               LibraryState& lib, UiState& ui) {
  loading_wheel_start(lib);
  t.imageToggleExportChart = !t.imageToggleExportChart;
  if (t.imageToggleExportChart) {
    image_draw_select_surfaces_to_main_surface(t, true);
    image_draw_magic_wand_surface_to_main_surface(t);
    // A count that cannot be had refuses like too many colours.
    const bool known = image_ensure_colour_count(t);
    const double n = t.imageTotalUniqueColors[0];
    const bool tooMany = !known || n > kMaxChartColours;
    std::array<double, 3> found = image_find_non_dmc_pixels(t, catalogue);
    int x = static_cast<int>(found[1]), y = static_cast<int>(found[2]);
    bool nonDmc = found[0] != 0;
    if (!tooMany && !nonDmc && !image_export_chart_count_colours(t, catalogue, x, y)) nonDmc = true;
    t.imageBuildOrExportChartCriteria = {tooMany ? 0.0 : 1.0, nonDmc ? 0.0 : 1.0};
    if (tooMany || nonDmc) {
      show_message_box(ui, criteria_text(n, known && tooMany, nonDmc ? position_text(x, y) : ""),
                       messageBoxCriteriaFailed);
      t.imageToggleExportChart = false;
      loading_wheel_stop();
      return;
    }
    t.imagePrevToolTypeIndex = t.imageToolTypeIndex;
    t.imageToolTypeIndex = kToolGrab;
    ExportTab& e = exports;
    e.imageExportChartStitchPages.reset();
    e.imageToggleExportChartDMCCover = false;
    e.imageExportChartPageRadioButton = {true, false};
  } else {
    image_delete_export_chart(exports);
    set_tool_type_to_prev_start_tool_type(t, false);
  }
  t.imageSetInitialZoomVal = true;
  image_reset_view(t, project, exports);
  loading_wheel_stop();
}

}  // namespace tavrin
