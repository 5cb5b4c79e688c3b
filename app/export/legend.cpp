// The thread legend: 800 x 1120-pixel pages of 40 threads, each with its
// symbols, DMC number and name, back-stitch use, stitch count and the skeins
// owned against the skeins needed. Pages come back from their pixel copies.
#include <algorithm>
#include <unordered_set>

#include "export/chart_export.hpp"
#include "export/symbols.hpp"
#include "image/layer_buffers.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/strings.hpp"
#include "rt/value.hpp"

namespace tavrin {

namespace {

// Colour words hold red in the low byte and blue in the high one: kRed 0x0000C8 is red 200, and
// kGreen 0x3C8C00 is green 140 with blue 60.
constexpr rt::Colour kBlack{0}, kWhite{0xFFFFFF}, kGrey{0x808080}, kRed{0x0000C8}, kGreen{0x3C8C00};

void text(double x, double y, const std::string& s, rt::Colour c) { rt::draw_text_colour(x, y, s, c, c, c, c, 1); }
void square(double x1, double y1, double x2, double y2, rt::Colour c) {
  rt::draw_rectangle_colour(x1, y1, x2, y2, c, c, c, c, false);
}
std::string whole(double v) { return rt::number_to_string(v); }

// Symbol indices of the colours used in back stitches (alpha 255 only).
std::unordered_set<int> back_stitch_symbols(const LegendChart& chart) {
  // A layer that is absent, freed or smaller than its stated size gives an empty set, so the pixel
  // reads below stay inside the buffer and every row shows N/A.
  std::unordered_set<int> out;
  if (chart.backWidth <= 0 || chart.backHeight <= 0 || chart.back.is_none() || !rt::buffer_exists(chart.back) ||
      rt::buffer_get_size(chart.back) < layer_bytes(chart.backWidth, chart.backHeight))
    return out;
  const auto* px = static_cast<const uint32_t*>(rt::buffer_get_address(chart.back));
  const size_t n = static_cast<size_t>(chart.backWidth) * static_cast<size_t>(chart.backHeight);
  std::unordered_set<uint32_t> colours;
  // An opaque pixel has 0xFF in its top byte and so can't equal 0: the first one found is always
  // inserted.
  uint32_t last = 0;
  // Most of the layer is empty: runs of 16 pixels without an opaque one are
  // passed over, tested without a branch a pixel.
  constexpr size_t kRun = 16;
  for (size_t i = 0; i < n;) {
    // With fewer than 16 pixels left the run test would read past the end, so the tail goes
    // straight to the pixel loop.
    if (i + kRun <= n) {
      unsigned opaque = 0;
      for (size_t k = 0; k < kRun; ++k) opaque |= (px[i + k] >> 24) == 0xFF ? 1u : 0u;
      if (opaque == 0) {
        i += kRun;
        continue;
      }
    }
    for (const size_t end = std::min(n, i + kRun); i < end; ++i) {
      const uint32_t v = px[i];
      // Neighbouring pixels often share a colour; comparing with the last one saves a set insert
      // for each repeat.
      if ((v >> 24) != 0xFF || v == last) continue;
      last = v;
      colours.insert(v & 0xFFFFFFu);
    }
  }
  // Each distinct colour costs one map lookup here, however many pixels have it. A colour without
  // a numeric index is passed over.
  for (uint32_t colour : colours) {
    const rt::Value i = rt::ds_map_find_value(chart.indices, static_cast<double>(colour));
    if (rt::is_number(i)) out.insert(static_cast<int>(rt::as_number(i)));
  }
  return out;
}

struct Fonts {
  rt::Font text, caption;
};

// Leaves the text font and left alignment set, which draw_row relies on for its first columns.
void draw_frame(const std::string& title, const LegendChart& chart, const Fonts& f) {
  rt::draw_clear_alpha(kWhite, 1);
  rt::draw_set_font(f.text);
  rt::draw_set_halign(rt::fa_center);
  text(kLegendWidth / 2, 70, title, kBlack);
  rt::draw_set_halign(rt::fa_left);
  rt::draw_set_font(f.caption);
  text(40, 110, whole(chart.width) + " (W) stitches x " + whole(chart.height) + " (L) stitches", kGrey);
  rt::draw_set_halign(rt::fa_right);
  text(kLegendWidth - 40, 110, "Skeins owned / needed (14 count, 2 strands)", kGrey);
  rt::draw_set_halign(rt::fa_left);
  rt::draw_set_font(f.text);
  text(40, 150, "N        Symbol         Number          Name", kBlack);
  text(500, 150, "Back Stitch", kBlack);
  rt::draw_set_halign(rt::fa_right);
  text(680, 150, "Stitches", kBlack);
  text(760, 150, "Skeins", kBlack);
  rt::draw_set_halign(rt::fa_left);
  rt::draw_line_width_colour(40, 170, 760, 170, 2, kBlack, kBlack);
}

// Pages of n legend rows, at least one.
int pages_for(size_t n) {
  // Rounds up, at 40 rows a page: 40 threads give 79 / 40 = 1 page, 41 give 80 / 40 = 2, and none
  // gives 0, raised to 1.
  return std::max<int>(1, static_cast<int>((n + kLegendRowsPerPage - 1) / kLegendRowsPerPage));
}

// The colour's stitch count; 0 when the map has none for it.
double stitch_count(rt::DsMap counts, int64_t colour) {
  if (colour < 0 || counts.is_none() || !rt::ds_exists(counts)) return 0;
  const rt::Value v = rt::ds_map_find_value(counts, static_cast<double>(colour));
  return rt::is_number(v) ? rt::as_number(v) : 0;
}

// Draws one thread at height y. k is the symbol index, not the position in the list: it picks the
// sprite frame, is looked up in backSymbols and is printed as k + 1, so numbers skip where
// legend_threads left a symbol out.
void draw_row(const CatalogueState& threads, const ColourPickerState& picker, const LegendChart& chart, int k,
              int64_t colour, double y, const std::unordered_set<int>& backSymbols) {
  const rt::Sprite full = chart_symbol_sprite(kFullCellSymbols), quarter = chart_symbol_sprite(kQuarterCellSymbols);
  const rt::Colour col{static_cast<uint32_t>(colour) & 0xFFFFFFu};
  text(40, y, whole(k + 1), kBlack);
  rt::draw_sprite(full, k, 85, y + 2);
  // The symbol is shown bare first, then over a square of the thread's colour; the square has to
  // be drawn before that second symbol or it would hide it.
  square(103, y, 118, y + 15, col);
  rt::draw_sprite(full, k, 106, y + 2);
  rt::draw_sprite(quarter, k, 135, y + 2);
  square(143, y, 150, y + 7, col);
  rt::draw_sprite(quarter, k, 146, y + 2);

  // Stays 0 unless the colour is in the catalogue and the stash has a number for it. The stash is
  // keyed by the entry's DMC value, hence the lookup inside the catalogue branch.
  double owned = 0;
  const rt::DsMap catalogue = threads.mapAllColorsToInfo;
  const rt::Value info = colour < 0 || catalogue.is_none() ? rt::Value()
                                                           : rt::ds_map_find_value(catalogue, static_cast<double>(colour));
  if (rt::is_map(info)) {
    const rt::DsMap entry = rt::as_map(info);
    const rt::Value dmc = rt::ds_map_find_value(entry, "DMC");
    const rt::Value descr = rt::ds_map_find_value(entry, "descr");
    text(174, y, "DMC: " + rt::string(dmc), kBlack);
    text(275, y, rt::string(descr), kBlack);
    if (const rt::DsMap stash = picker.mapMyStash; !stash.is_none() && rt::ds_exists(stash)) {
      const rt::Value n = rt::ds_map_find_value(stash, dmc);
      if (rt::is_number(n)) owned = rt::as_number(n);
    }
  }
  if (backSymbols.count(k)) {
    rt::draw_line_width_colour(500, y + 8, 570, y + 8, 3, col, col);
    rt::draw_rectangle_colour(501, y + 7, 570, y + 9, kBlack, kBlack, kBlack, kBlack, true);
  } else {
    text(520, y, "N/A", kBlack);
  }
  const double count = stitch_count(chart.counts, colour);
  const double needed = get_skeins_needed(count);
  rt::draw_set_halign(rt::fa_right);
  text(680, y, whole(count), kBlack);
  // The small tolerance keeps rounding error from turning a met need red: owned 2 of 2 is green, 1
  // of 2 gives -1 and is red.
  text(760, y, whole(owned) + "/" + whole(needed), owned - needed < -0.00001 ? kRed : kGreen);
  rt::draw_set_halign(rt::fa_left);
}

}  // namespace

// Pairs of symbol index and colour, in symbol order. Slots holding -1 have no colour and are
// dropped; with a count map, so are colours of less than one stitch. If symbols 0, 1 and 2 have
// counts 50, 0 and 7, the result holds 0 and 2. Without a count map every coloured symbol stays.
std::vector<std::pair<int, int64_t>> legend_threads(rt::DsMap indices, rt::DsMap counts) {
  const std::vector<int64_t> bySymbol = colours_by_symbol(indices);
  const bool counted = !counts.is_none() && rt::ds_exists(counts);
  std::vector<std::pair<int, int64_t>> out;
  for (size_t k = 0; k < bySymbol.size(); ++k)
    if (bySymbol[k] >= 0 && (!counted || stitch_count(counts, bySymbol[k]) >= 1))
      out.emplace_back(static_cast<int>(k), bySymbol[k]);
  return out;
}

// Shares its selection and rounding with create_dmc_cover_surface, so both agree on the number of
// pages for the same maps.
int legend_page_count(rt::DsMap indices, rt::DsMap counts) { return pages_for(legend_threads(indices, counts).size()); }

LegendChart image_legend_chart(ImageTab& tab) {
  LegendChart chart;
  chart.width = tab.imageMainStitchWidth;
  chart.height = tab.imageMainStitchHeight;
  chart.backWidth = tab.imageBackStitchWidth;
  chart.backHeight = tab.imageBackStitchHeight;
  chart.back = image_get_current_buffers(tab)[kLayerBack];
  chart.indices = tab.mapImageColorsToIndices;
  chart.counts = tab.mapImageColorsToTotalCounts;
  return chart;
}

// Makes a new surface for each page, then either fills it from the page's pixel copy or draws it
// and saves that copy. An existing copy wins over the arguments: a changed title, count or stash
// shows only once the copy is gone.
void create_dmc_cover_surface(ExportTab& e, const CatalogueState& catalogue, const ColourPickerState& picker,
                              const std::string& title, const LegendChart& chart) {
  const std::vector<std::pair<int, int64_t>> threads = legend_threads(chart.indices, chart.counts);
  const int pages = pages_for(threads.size());
  // The lists only grow, so a shorter legend leaves later entries in place.
  if (e.surfDmcLedgerStitch.size() < static_cast<size_t>(pages)) e.surfDmcLedgerStitch.resize(pages);
  if (e.buffDmcLedgerStitch.size() < static_cast<size_t>(pages)) e.buffDmcLedgerStitch.resize(pages);

  bool scanned = false;
  std::unordered_set<int> backSymbols;
  const Fonts fonts{rt::font_find(kSheetTextFont), rt::font_find(kSheetCaptionFont)};
  for (int p = 0; p < pages; ++p) {
    e.surfDmcLedgerStitch[p].reset();
    e.surfDmcLedgerStitch[p] = rt::surface_create(kLegendWidth, kLegendHeight);
    Owned<rt::Buffer>& copy = e.buffDmcLedgerStitch[p];
    if (!copy.is_none() && rt::buffer_exists(copy)) {
      rt::buffer_set_surface(copy, e.surfDmcLedgerStitch[p], 0);
      continue;
    }
    // The back-stitch scan waits for the first page that must be drawn and then serves the rest;
    // restored pages don't need it.
    if (!scanned) {
      backSymbols = back_stitch_symbols(chart);
      scanned = true;
    }
    rt::surface_set_target(e.surfDmcLedgerStitch[p]);
    draw_frame(title, chart, fonts);
    // With 45 threads, page 0 takes rows 0 to 39 and page 1 rows 40 to 44. Heights restart on each
    // page, from 180 to at most 180 + 20 * 39 = 960, above the footer at 1080.
    const int first = kLegendRowsPerPage * p;
    const int last = std::min<int>(static_cast<int>(threads.size()), first + kLegendRowsPerPage);
    for (int r = first; r < last; ++r)
      draw_row(catalogue, picker, chart, threads[r].first, threads[r].second, 180 + 20.0 * (r - first),
               backSymbols);
    rt::draw_set_font(fonts.caption);
    rt::draw_set_halign(rt::fa_center);
    text(kLegendWidth / 2, kLegendHeight - 40, kProducedUsing, kGrey);
    // Font and alignment are drawing state shared with later pages and callers, so the footer's
    // settings are undone here.
    rt::draw_set_font(fonts.text);
    rt::draw_set_halign(rt::fa_left);
    rt::draw_set_valign(rt::fa_top);
    rt::surface_reset_target();
    // Four bytes a pixel: 800 * 1120 * 4 = 3,584,000. The next call finds this copy and restores
    // the page without drawing it.
    copy = rt::buffer_create(int64_t{kLegendWidth} * kLegendHeight * 4, rt::buffer_fixed, 1);
    rt::buffer_get_surface(copy, e.surfDmcLedgerStitch[p], 0);
  }
}

}  // namespace tavrin
