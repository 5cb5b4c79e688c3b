// The symbol key sheets: 1152 x 1472-pixel sheets of up to 24 cut-out cards,
// each the thread's swatch with its chart symbol and its DMC number.
#include <algorithm>
#include <vector>

#include "export/chart_export.hpp"
#include "export/symbols.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/strings.hpp"
#include "rt/value.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

namespace {

// 24 cards in 3 columns make 8 rows, so the grid covers x 96 to 1056 and y 120 to 1360. That
// leaves 96 pixels free on both sides of the 1152-pixel sheet and room for the footer below; a
// change to one of these numbers has to keep that fit.
constexpr int kCardsPerSheet = 24, kCardColumns = 3;
constexpr int kGridX = 96, kGridY = 120, kCardWidth = 320, kCardHeight = 155;
constexpr rt::Colour kBlack{0}, kWhite{0xFFFFFF}, kGrey{0x808080}, kCutLine{0x969696};

// The same colour goes to all four corners, so the text has no gradient.
void text(double x, double y, const std::string& s, rt::Colour c) { rt::draw_text_colour(x, y, s, c, c, c, c, 1); }

// "DMC 3713" for a numbered thread, the code alone ("B5200") otherwise; none
// for a colour the catalogue does not hold.
std::string card_label(const CatalogueState& threads, int64_t colour) {
  const rt::DsMap catalogue = threads.mapAllColorsToInfo;
  if (colour < 0 || catalogue.is_none() || !rt::ds_exists(catalogue)) return {};
  // A colour without an entry gives a value that is not a map, which the next test turns into an
  // empty label.
  const rt::Value info = rt::ds_map_find_value(catalogue, static_cast<double>(colour));
  if (!rt::is_map(info)) return {};
  const std::string code = rt::string(rt::ds_map_find_value(rt::as_map(info), "DMC"));
  if (code.empty()) return {};
  // The two are equal only when the code is all digits; "B5200" is reduced to "5200", differs and
  // so stays without the prefix.
  return rt::string_digits(code) == code ? "DMC " + code : code;
}

}  // namespace

// Lays the cards out sheet by sheet and stops at the first sheet that cannot be saved, leaving the
// earlier ones on disk. A chart without colours writes nothing and still returns true.
bool image_export_chart_save_symbol_key(const ImageTab& tab, const CatalogueState& catalogue,
                                        const std::string& fileName, const std::string& folder,
                                        const SheetSaver& save, const SheetMaker& make) {
  // Colours by symbol index, whatever order the map gives its keys in.
  const std::vector<int64_t> colours = colours_by_symbol(tab.mapImageColorsToIndices);
  const int count = static_cast<int>(colours.size());
  // Rounds up: 24 colours fill one sheet, 25 need two, 0 need none.
  const int sheets = (count + kCardsPerSheet - 1) / kCardsPerSheet;
  const rt::Font title = rt::font_find(kSheetKeyTitleFont), heading = rt::font_find(kSheetTextFont),
                 footer = rt::font_find(kSheetCaptionFont);
  const rt::Sprite symbols = chart_symbol_sprite(kFullCellSymbols);

  bool ok = true;
  for (int p = 0; p < sheets && ok; ++p) {
    // A sheet from make is used as handed over: it is neither targeted nor cleared here, nor freed
    // after saving. The drawing below goes to whatever target is set when make returns.
    const rt::Surface sheet = make ? make(kSheetWidth, kSheetHeight) : rt::surface_create(kSheetWidth, kSheetHeight);
    if (!make) {
      rt::surface_set_target(sheet);
      rt::draw_clear_alpha(kWhite, 1);
    }
    rt::draw_set_halign(rt::fa_center);
    rt::draw_set_valign(rt::fa_middle);
    rt::draw_set_font(title);
    text(kSheetWidth / 2, 48, fileName, kBlack);
    rt::draw_set_font(heading);
    text(kSheetWidth / 2, 88, "Symbol Key", kGrey);

    // Half-open range of symbol indices; with 25 colours the second sheet runs from 24 to 25 and
    // holds one card.
    const int first = kCardsPerSheet * p, last = std::min(count, first + kCardsPerSheet);
    for (int i = first; i < last; ++i) {
      const int k = i - first;
      const double x1 = kGridX + kCardWidth * (k % kCardColumns), x2 = x1 + kCardWidth;
      const double y1 = kGridY + kCardHeight * (k / kCardColumns), y2 = y1 + kCardHeight;
      // Each card draws all four edges, so an unfinished last row is still closed. Neighbours
      // repeat their shared edge at the same coordinates.
      draw_line_dashed(x1, y1, x2, y1, 10, 6, 2, kCutLine);
      draw_line_dashed(x1, y2, x2, y2, 10, 6, 2, kCutLine);
      draw_line_dashed(x1, y1, x1, y2, 10, 6, 2, kCutLine);
      draw_line_dashed(x2, y1, x2, y2, 10, 6, 2, kCutLine);
      if (k % kCardColumns == 0) draw_scissors(kGridX - 44, y1, kCutLine);
    }
    // Labels hang from their top edge, unlike the title and heading, which are centred on their y.
    rt::draw_set_valign(rt::fa_top);
    rt::draw_set_font(title);
    for (int i = first; i < last; ++i) {
      const int k = i - first;
      const double cx = kGridX + kCardWidth * (k % kCardColumns) + kCardWidth / 2;
      // The swatch is centred across the card, 12 pixels below its top. Card 4 (column 1, row 1)
      // has cx = 576, sx = 528 and sy = 287.
      const double sx = cx - 48, sy = kGridY + kCardHeight * (k / kCardColumns) + 12;
      const rt::Colour col{static_cast<uint32_t>(std::max<int64_t>(colours[i], 0)) & 0xFFFFFFu};
      rt::draw_rectangle_colour(sx, sy, sx + 95, sy + 95, col, col, col, col, false);
      rt::draw_rectangle_colour(sx, sy, sx + 95, sy + 95, kBlack, kBlack, kBlack, kBlack, true);
      rt::gpu_set_texfilter(false);
      // The frame is i, not k, so the second sheet goes on with symbol 24. Filtering is off to
      // keep the enlarged pixels sharp, and on only for the scaled label below.
      rt::draw_sprite_ext(symbols, i, sx + 18, sy + 12, 6, 6, 0, kWhite, 1);
      if (const std::string label = card_label(catalogue, colours[i]); !label.empty()) {
        rt::gpu_set_texfilter(true);
        rt::draw_text_transformed_colour(cx, sy + 102, label, 1.5, 1.5, 0, kBlack, kBlack, kBlack, kBlack, 1);
        rt::gpu_set_texfilter(false);
      }
    }
    rt::draw_set_halign(rt::fa_right);
    // Still in the title font that the cards used. The printed number starts at 1, while the file
    // name below counts from 0.
    text(kSheetWidth - kSheetMargin, kSheetHeight - kSheetMargin + 38,
         std::to_string(p + 1) + "/" + std::to_string(sheets), kBlack);
    rt::draw_set_halign(rt::fa_center);
    rt::draw_set_font(footer);
    text(kSheetWidth / 2, kSheetHeight - kSheetMargin + 43, kProducedUsing, kGrey);
    rt::draw_set_halign(rt::fa_left);
    rt::draw_set_font(heading);
    // Drawing to the sheet ends before it is saved and freed.
    rt::surface_reset_target();
    // Both savers write beside the file and rename: a failed sheet leaves no
    // half-written PNG.
    const std::string path = folder + "symbol key_" + std::to_string(p) + ".png";
    // The folder is joined as it stands, so it must end with a separator.
    ok = save ? save(sheet, path) : rt::surface_save(sheet, path);
    if (!make) rt::surface_free(sheet);
  }
  rt::gpu_set_texfilter(false);
  return ok;
}

}  // namespace tavrin
