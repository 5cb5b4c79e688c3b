// Symbol key sheets and the export preview cell.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "export/symbols.hpp"
#include "export_fixture.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "support/temp_dir.hpp"

using namespace tavrin;
using tavrin::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Per sheet surface: the swatches (their x, y) and the scissors pivots.
struct Sheet {
  std::vector<std::pair<double, double>> swatches;
  int scissors = 0;
  // Every text drawn on the surface, in drawing order.
  std::vector<std::string> texts;
  // Frame numbers of the full-cell symbol sprite, in drawing order, so the front one belongs to
  // the first card.
  std::vector<double> glyphs;
};
// Sorts the recorded draw calls by target surface. The map is ordered by surface id, which the
// tests take as the order of the sheets, and it also gets an entry for a target that is no sheet,
// so callers have to skip those without swatches.
std::map<double, Sheet> sheets() {
  std::map<double, Sheet> out;
  const double glyphs = rt::sprite_find(kSymbolSprites[kFullCellSymbols]).id;
  for (const auto& c : rt::gfx::recorder_calls()) {
    Sheet& s = out[c.target.id];
    // A swatch is recognised by its shape: filled (the last argument, outline, is 0), not white
    // and 95 from left to right edge, which is 96 pixels counting both. A thread of pure white
    // would therefore not be counted.
    if (c.name == "draw_rectangle_colour" && c.args[4] != 0xFFFFFF && c.args.back() == 0 &&
        c.args[2] - c.args[0] == 95)
      s.swatches.push_back({c.args[0], c.args[1]});
    // The third argument is the radius; a circle of radius 2 stands for one pair of scissors.
    if (c.name == "draw_circle_colour" && c.args[2] == 2) ++s.scissors;
    if (c.name == "draw_text_colour" || c.name == "draw_text_transformed_colour") s.texts.push_back(c.text);
    if (c.name == "draw_sprite_ext" && c.args[0] == glyphs) s.glyphs.push_back(c.args[1]);
  }
  return out;
}
bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

}  // namespace

// Saves symbol keys into a temporary folder and checks them from two sides: the files that appear
// there, and the draw calls save() leaves in the recorder for sheets() to sort. Since save()
// clears the recorder, sheets() describes the latest save.
class KeySheets : public ExportTest {
 protected:
  TempDir dir;
  // The trailing slash is needed because the file name is appended to the folder as it stands.
  std::string folder() { return dir.path().string() + "/"; }
  std::vector<std::string> files() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path())) out.push_back(e.path().filename().string());
    // A directory is walked in no particular order, so the names are sorted before they can be
    // compared with a list.
    std::sort(out.begin(), out.end());
    return out;
  }
  void colours(int n) {
    // Each call starts from new colour maps, so the colours of an earlier case do not linger. No
    // stitch is painted and the counts stay 0, yet each colour gets a card: the key goes by the
    // symbol indices.
    make_chart(10, 10);
    // Indices given in reverse, so the map's walk meets them out of order.
    for (int i = n - 1; i >= 0; --i) add_colour(thread(i), i);
  }
  bool save() {
    rt::gfx::recorder_set_enabled(true);
    rt::gfx::recorder_clear();
    const bool ok = image_export_chart_save_symbol_key(tab(), control.catalogue,
                                                       control.projectState.targetFileName, folder());
    rt::gfx::recorder_set_enabled(false);
    return ok;
  }
};

TEST_F(KeySheets, TwentyFourCardsASheet) {
  struct Case {
    int colours;
    std::vector<int> cards, scissors;
  };
  // A sheet holds 24 cards, so 80 colours make 24 + 24 + 24 + 8. The scissors come to one for
  // every three cards, rounded up: 24 cards give 8, 8 cards give 3, and 1 or 2 cards give 1.
  const Case cases[] = {{24, {24}, {8}}, {25, {24, 1}, {8, 1}}, {26, {24, 2}, {8, 1}}, {80, {24, 24, 24, 8}, {8, 8, 8, 3}}};
  for (const Case& k : cases) {
    // The folder is emptied for each case because the list of files must match exactly; sheets of
    // the case before would otherwise be found too.
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    colours(k.colours);
    ASSERT_TRUE(save()) << k.colours;
    std::vector<std::string> expected;
    // File names count from 0, while the number printed on the sheet counts from 1: "symbol
    // key_1.png" of four carries "2/4".
    for (size_t p = 0; p < k.cards.size(); ++p) expected.push_back("symbol key_" + std::to_string(p) + ".png");
    EXPECT_EQ(files(), expected) << k.colours;
    const auto s = sheets();
    std::vector<const Sheet*> drawn;
    // Targets other than sheets have no swatches and are left out. The pointers refer into s,
    // which outlives them.
    for (const auto& [id, sheet] : s)
      if (!sheet.swatches.empty()) drawn.push_back(&sheet);
    // An assertion that stops the test, since the loop below indexes the expected lists by sheet.
    ASSERT_EQ(drawn.size(), k.cards.size()) << k.colours;
    for (size_t p = 0; p < drawn.size(); ++p) {
      EXPECT_EQ(static_cast<int>(drawn[p]->swatches.size()), k.cards[p]) << k.colours << " sheet " << p;
      EXPECT_EQ(drawn[p]->scissors, k.scissors[p]) << k.colours << " sheet " << p;
      EXPECT_TRUE(has(drawn[p]->texts, std::to_string(p + 1) + "/" + std::to_string(k.cards.size())));
      EXPECT_TRUE(has(drawn[p]->texts, "Rose"));
      EXPECT_TRUE(has(drawn[p]->texts, "Symbol Key"));
      EXPECT_TRUE(has(drawn[p]->texts, "Produced using Tavrin"));
      // Symbols in index order, the first card top-left.
      EXPECT_EQ(drawn[p]->glyphs.front(), 24.0 * p);
      // The swatch starts at (208, 132); being 96 wide, it is centred on x = 256.
      EXPECT_EQ(drawn[p]->swatches.front(), (std::pair<double, double>{96 + 160 - 48, 120 + 12}));
    }
  }
}

TEST_F(KeySheets, LabelsAndTheFilesPixels) {
  make_chart(4, 4);
  const double salmon = rt::as_number(rt::ds_map_find_value(control.catalogue.mapDmcNamesToColors, "3713"));
  const double white = rt::as_number(rt::ds_map_find_value(control.catalogue.mapDmcNamesToColors, "B5200"));
  add_colour(static_cast<uint32_t>(salmon), 0);
  add_colour(static_cast<uint32_t>(white), 1);
  add_colour(0x010203, 2);  // not a thread: no label
  ASSERT_TRUE(save());
  const auto s = sheets();
  std::vector<std::string> texts;
  // Texts of all targets are pooled, as this test asks what was written and not where.
  for (const auto& [id, sheet] : s) texts.insert(texts.end(), sheet.texts.begin(), sheet.texts.end());
  EXPECT_TRUE(has(texts, "DMC 3713"));
  EXPECT_TRUE(has(texts, "B5200"));
  // Exactly one text starts with "DMC": the numbered thread gets the prefix, B5200 stands bare and
  // the colour outside the catalogue adds no label.
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("DMC", 0) == 0; }), 1);
  // The saved sheet holds the first card's swatch colour.
  const rt::Sprite sheet = rt::sprite_add(folder() + "symbol key_0.png", 1, false, false, 0, 0);
  ASSERT_TRUE(rt::sprite_exists(sheet));
  // Three cards still give a sheet of the full size; it does not shrink to its content.
  EXPECT_EQ(rt::sprite_get_width(sheet), 1152);
  EXPECT_EQ(rt::sprite_get_height(sheet), 1472);
  rt::sprite_delete(sheet);
}

TEST_F(KeySheets, NoColoursNoFileAndAnUnwritableFolderFails) {
  make_chart(4, 4);
  // Having nothing to write counts as success, and no empty sheet is left in the folder.
  ASSERT_TRUE(save());
  EXPECT_TRUE(files().empty());
  colours(3);
  // The subfolder was never created and the save does not create it, so it reports failure through
  // its result.
  EXPECT_FALSE(image_export_chart_save_symbol_key(
      tab(), control.catalogue, control.projectState.targetFileName, folder() + "missing/"));
}

class PreviewCell : public ExportTest {};

TEST_F(PreviewCell, SpritesPerCell) {
  constexpr uint32_t A = 0x112233, B = 0x445566, bg = 0xFFFFFF;
  using Draw = std::pair<std::string, uint32_t>;  // sprite, tint
  const std::string whole = kPreviewStitchSprite, tile = kPreviewTileSprite;
  const std::string tl = kPreviewQuarterSprites[0], tr = kPreviewQuarterSprites[1], bl = kPreviewQuarterSprites[2],
                    br = kPreviewQuarterSprites[3];
  struct Case {
    const char* name;
    uint32_t full;
    std::array<uint32_t, 4> q;
    std::vector<Draw> draws;
  };
  // Four quarters of one colour become a whole stitch of that colour, alpha ignored, even over a
  // full stitch of another. A full stitch with differing quarters is drawn whole first, then all
  // four quarters, the unset ones in its own colour: A with B at top right gives A, A, B, A, A.
  // Without a full stitch the tile comes first, followed by the quarters that are set.
  const Case cases[] = {
      {"empty", 0, {0, 0, 0, 0}, {{tile, bg}}},
      {"full only", opaque(A), {0, 0, 0, 0}, {{whole, A}}},
      {"four of one colour", 0, {opaque(B), opaque(B), opaque(B), opaque(B)}, {{whole, B}}},
      {"four of one colour, alphas differ", opaque(A),
       {0xFF000000u | B, 0x80000000u | B, 0x01000000u | B, 0xFF000000u | B}, {{whole, B}}},
      {"full A, top-right B", opaque(A), {0, opaque(B), 0, 0}, {{whole, A}, {tl, A}, {tr, B}, {bl, A}, {br, A}}},
      {"top-left A, bottom-right B", 0, {opaque(A), 0, 0, opaque(B)}, {{tile, bg}, {tl, A}, {br, B}}},
      {"three A, one B", 0, {opaque(A), opaque(A), opaque(A), opaque(B)},
       {{tile, bg}, {tl, A}, {tr, A}, {bl, A}, {br, B}}},
  };
  make_chart(1, 1);
  for (const Case& k : cases) {
    rt::gfx::recorder_set_enabled(true);
    rt::gfx::recorder_clear();
    image_export_chart_draw_preview_cell(tab(), 7, 15, k.full, k.q[0], k.q[1], k.q[2], k.q[3]);
    rt::gfx::recorder_set_enabled(false);
    std::vector<Draw> got;
    for (const auto& c : rt::gfx::recorder_calls()) {
      ASSERT_EQ(c.name, "draw_sprite_ext");
      EXPECT_EQ(c.args[2], 7);
      EXPECT_EQ(c.args[3], 15);
      // Turns the recorded sprite id back into its name. A sprite outside the six adds nothing to
      // the list, so the comparison below fails for it.
      for (const std::string& n : {whole, tile, tl, tr, bl, br})
        if (rt::sprite_find(n).id == c.args[0]) got.push_back({n, static_cast<uint32_t>(c.args[7])});
      // The tile uses frame 0 and the stitch sprites use kPreviewFrame.
      EXPECT_EQ(c.args[1], c.args[0] == rt::sprite_find(tile).id ? 0 : kPreviewFrame);
    }
    // Compares the order as well as the sprites, since later quarters are drawn over the whole
    // stitch.
    EXPECT_EQ(got, k.draws) << k.name;
  }
}

// The preview cells written by tiles (each kind of cell drawn once) are the
// cells drawn one by one, to the byte: whole, quarter and empty cells, at the
// sheet's origin and at the target's edge, where the first row and column
// are cut; drawn on white, the rows they reach left stale on the target,
// they whiten those themselves.
TEST_F(PreviewCell, CellsWrittenByTilesAreTheCellsDrawnOneByOne) {
  constexpr int W = 30, H = 20;
  constexpr uint32_t colours[] = {0x3050D0, 0x20A040, 0xC08020};
  make_chart(W, H);
  tab().imageBlendBackgroundColor = rt::Colour{0x80C0F0};
  // Cells follow (7x + 3y) % 5: 0 to 2 is a whole stitch, 3 is empty, 4 a single quarter. In row
  // 0, x = 1 gives 2, a whole stitch of the third colour; x = 2 gives 4, a bottom-left quarter; x
  // = 4 gives 3, empty.
  mix_cells(colours);
  for (const int origin : {kPreviewSheetOrigin, 0}) {
    SCOPED_TRACE(origin);
    const int w = 2 * origin + kPreviewCellSize * W, h = 2 * origin + kPreviewCellSize * H;
    const rt::Surface tiled = rt::surface_create(w, h), drawn = rt::surface_create(w, h);
    const rt::Surface onWhite = rt::surface_create(w, h);
    for (const rt::Surface s : {tiled, drawn, onWhite}) {
      rt::surface_set_target(s);
      rt::draw_clear_alpha(rt::c_white, 1);
      rt::surface_reset_target();
    }
    const PixelRows reached = preview_cells_rows(origin, H);
    rt::surface_set_target(onWhite);
    // The clip keeps the stale colour to the rows the cells reach. Rows outside it are not
    // whitened by the cells, so staining them would make the comparison with the white sheet fail.
    rt::draw_clip_push(0, reached.first, w, reached.first + reached.count);
    rt::draw_clear_alpha(rt::Colour{0x123456}, 1);
    rt::draw_clip_pop();
    image_export_chart_draw_preview_cells(tab(), exp(), origin, origin, true);
    rt::surface_reset_target();
    rt::gfx::recorder_set_enabled(true);
    rt::gfx::recorder_clear();
    rt::surface_set_target(tiled);
    image_export_chart_draw_preview_cells(tab(), exp(), origin, origin);
    rt::surface_reset_target();
    rt::gfx::recorder_set_enabled(false);
    int drawsOnTheSheet = 0;
    // Only calls aimed at the sheet count; drawing each kind of cell once on another surface is
    // allowed.
    for (const auto& c : rt::gfx::recorder_calls()) drawsOnTheSheet += c.target == tiled;
    EXPECT_EQ(drawsOnTheSheet, 0) << "the cells were drawn, not written by tiles";

    rt::surface_set_target(drawn);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // Reads the quarters in the order set_quarter writes them, from rows 2 * W wide: for x =
        // 2, y = 0, k = 2 that is row 1, column 4, index 64.
        uint32_t q[4];
        for (int k = 0; k < 4; ++k) q[k] = pixels(1)[(2 * y + k / 2) * 2 * W + 2 * x + k % 2];
        // Cells start one pixel up and left of their grid position, so at origin 0 the first ones
        // start at -1 and lose their first row and column.
        image_export_chart_draw_preview_cell(tab(), origin + kPreviewCellSize * x - 1,
                                             origin + kPreviewCellSize * y - 1, pixels(0)[y * W + x], q[0], q[1], q[2],
                                             q[3]);
      }
    rt::surface_reset_target();
    const rt::SurfacePixels a = rt::surface_pixels(tiled), b = rt::surface_pixels(drawn), c = rt::surface_pixels(onWhite);
    EXPECT_EQ(std::memcmp(a.data, b.data, static_cast<size_t>(a.size_bytes())), 0);
    EXPECT_EQ(std::memcmp(c.data, b.data, static_cast<size_t>(c.size_bytes())), 0) << "whitened by the cells";
    rt::surface_free(tiled);
    rt::surface_free(drawn);
    rt::surface_free(onWhite);
  }
}
