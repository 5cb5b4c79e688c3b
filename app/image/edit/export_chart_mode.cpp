// The Export Chart panel mode: the chart checks on the way in, the stitch
// count of every colour for the legend, and the way out.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "export/image_tools_pending.hpp"
#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "image/tools.hpp"
#include "image/view_fit.hpp"
#include "lib/spinner.hpp"
#include "palette/image_tools_pending.hpp"
#include "rt/ds.hpp"
#include "rt/strings.hpp"
#include "shell/controller.hpp"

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

// A table of one index per 24-bit colour (0: not met), zero pages untouched
// until a colour lands in them.
struct ColourTable {
  ColourTable() : slots(static_cast<uint32_t*>(std::calloc(size_t{1} << 24, sizeof(uint32_t)))) {}
  ~ColourTable() { std::free(slots); }
  ColourTable(const ColourTable&) = delete;
  ColourTable& operator=(const ColourTable&) = delete;
  uint32_t* slots;
};

}  // namespace

bool image_export_chart_count_colors(Controller& c, int& badX, int& badY) {
  ImageTab& t = c.image[c.projectState.tabIndex];
  rt::DsMap indices = t.mapColorsToIndices, totals = t.mapColorsToTotalCounts;
  if (indices.is_none() || !rt::ds_exists(indices)) t.mapColorsToIndices = indices = rt::ds_map_create();
  if (totals.is_none() || !rt::ds_exists(totals)) t.mapColorsToTotalCounts = totals = rt::ds_map_create();
  rt::ds_map_clear(indices);
  rt::ds_map_clear(totals);

  ColourTable table;
  if (table.slots == nullptr) return false;
  std::vector<CountedColour> colours;
  const LayerBuffers layers = image_get_current_buffers(t);
  const int sizes[3][2] = {{t.imageMainStitchWidth, t.imageMainStitchHeight},
                           {t.imagePartialStitchWidth, t.imagePartialStitchHeight},
                           {t.imageBackStitchWidth, t.imageBackStitchHeight}};
  for (int layer = 0; layer < 3; ++layer) {
    const int w = sizes[layer][0], h = sizes[layer][1];
    const rt::Buffer b = layers[static_cast<size_t>(layer)];
    if (w < 1 || h < 1 || !rt::buffer_exists(b) || rt::buffer_get_size(b) < int64_t{w} * h * 4) continue;
    const auto* px = static_cast<const uint8_t*>(rt::buffer_get_address(b));
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = px + int64_t{y} * w * 4;
      for (int x = 0; x < w; ++x) {
        uint32_t v;
        std::memcpy(&v, row + int64_t{x} * 4, 4);
        const uint32_t alpha = v >> 24;
        // Full stitches count at any alpha but 0; the finer layers only
        // fully opaque pixels.
        if (layer == kLayerMain ? alpha == 0 : alpha != 255) continue;
        const uint32_t colour = v & 0xFFFFFFu;
        uint32_t& slot = table.slots[colour];
        if (slot == 0) {
          // A colour first met in the back-stitch layer starts at one stitch.
          colours.push_back({colour, layer == kLayerMain ? kFull : layer == kLayerPartial ? kQuarter : kFull,
                             layer, x, y});
          slot = static_cast<uint32_t>(colours.size());
        } else {
          colours[slot - 1].total += layer == kLayerMain ? kFull : layer == kLayerPartial ? kQuarter : kBack;
        }
      }
    }
  }

  const rt::DsMap dmc = c.catalogue.mapColorsToDmcNames;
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

void image_toggle_export_chart(Controller& c) {
  ImageTab& t = c.image[c.projectState.tabIndex];
  loading_wheel_start(c.lib);
  t.imageToggleExportChart = !t.imageToggleExportChart;
  if (t.imageToggleExportChart) {
    image_draw_select_surfaces_to_main_surface(c, true);
    image_draw_magic_wand_surface_to_main_surface(c);
    // A count that cannot be had refuses like too many colours.
    const bool known = image_ensure_colour_count(c);
    const double n = t.imageTotalUniqueColors[0];
    const bool tooMany = !known || n > kMaxChartColours;
    std::array<double, 3> found = image_find_non_dmc_pixels(c);
    int x = static_cast<int>(found[1]), y = static_cast<int>(found[2]);
    bool nonDmc = found[0] != 0;
    if (!tooMany && !nonDmc && !image_export_chart_count_colors(c, x, y)) nonDmc = true;
    t.imageBuildOrExportChartCriteria = {tooMany ? 0.0 : 1.0, nonDmc ? 0.0 : 1.0};
    if (tooMany || nonDmc) {
      show_message_box(c, criteria_text(n, known && tooMany, nonDmc ? position_text(x, y) : ""),
                       messageBoxCriteriaFailed);
      t.imageToggleExportChart = false;
      loading_wheel_stop();
      return;
    }
    t.imagePrevToolTypeIndex = t.imageToolTypeIndex;
    t.imageToolTypeIndex = kToolGrab;
    t.imageExportChartStitchPages.clear();
    t.imageToggleExportChartDMCCover = false;
    t.imageExportChartPageRadioButton = {true, false};
  } else {
    image_delete_export_chart(c);
    set_tool_type_to_prev_start_tool_type(c, false);
  }
  t.imageSetInitialZoomVal = true;
  image_reset_view(c);
  loading_wheel_stop();
}

}  // namespace tavrin
