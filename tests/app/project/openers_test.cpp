// The image and build openers and the packing of quarter and back-stitch
// layers: what a freshly opened tab holds.
#include "shell/openers.hpp"
#include "project/packed_layers.hpp"
#include "shell/project_files.hpp"
#include "project_fixture.hpp"
#include "shell/controller.hpp"
#include "shell/image_tab_state.hpp"
#include "shell/open_image_tab.hpp"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The offset counts bytes, so a caller wanting pixel n passes 4 * n.
uint32_t u32_at(rt::Buffer b, int64_t offset) {
  return static_cast<uint32_t>(rt::as_number(rt::buffer_peek(b, offset, rt::buffer_u32)));
}

class Openers : public ProjectTest {
 protected:
  // The opener fills the tab that projectState.tabIndex names, so the slot is set before the call.
  // The reference points into control.image, so opening into the same slot again changes what an
  // earlier reference shows.
  ImageTab& open_picture(int w, int h, int slot = 0) {
    control.projectState.tabIndex = slot;
    EXPECT_TRUE(image_import_file_from_sprite(control, picture(w, h)));
    return control.image[slot];
  }
  // Runs both halves of opening a project file: image_read_file parses the bytes into c, then the
  // import moves c into the tab named by tabIndex. A failed read is only recorded by EXPECT_EQ,
  // since a helper that returns a value cannot use ASSERT.
  ImageTab& open_image_file(const Bytes& bytes, int slot = 0) {
    ImageFileContents c;
    EXPECT_EQ(image_read_file(bytes, program_file_version(), c), "");
    control.projectState.tabIndex = slot;
    image_import_file_from_tavr(control, std::move(c));
    return control.image[slot];
  }
};

}  // namespace

TEST_F(Openers, APictureGetsSubLayersUpTo500Stitches) {
  // The limit applies to each side, not to the area: 501 x 10 is a small chart but loses its
  // sub-layers, while 500 x 500 sits exactly on the limit and keeps them.
  struct Case {
    int w, h;
    bool sub;
  } cases[] = {{500, 500, true}, {501, 10, false}, {10, 501, false}, {2, 2, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h));
    // All cases reuse slot 0, so 501 x 10 also shows that nothing of the 500 x 500 layers before
    // it stays behind.
    ImageTab& t = open_picture(k.w, k.h);
    // A stitch is 2 pixels wide in the partial layer and 8 in the back-stitch layer, so 500
    // stitches give 1000 and 4000. A size of -1 stands for a layer the tab does not have.
    EXPECT_EQ(t.imagePartialStitchWidth, k.sub ? 2 * k.w : -1);
    EXPECT_EQ(t.imageBackStitchHeight, k.sub ? 8 * k.h : -1);
    EXPECT_EQ(rt::surface_exists(t.surfImageBackStitch), k.sub);
    EXPECT_EQ(t.spriteImageMain, -1);
    ASSERT_EQ(t.listImageCompressedUndoRedo.size(), 1u);
    EXPECT_EQ(t.imageUndoRedoIndex, 0);
    EXPECT_EQ(t.listImageCompressedUndoRedo[0].background_color.bgr, 0xFFFFFFu);
    EXPECT_FALSE(control.ui[0].toggleGrid);
    EXPECT_EQ(t.imageColorRectangleLeft, 0xFFFFFF);
    EXPECT_EQ(rt::ds_list_size(t.listDropperColors), 20);
    EXPECT_EQ(t.imageResampleRadioButton.size(), 10u);
    EXPECT_EQ(t.imageExportPNGRadioButton, (std::array<bool, 3>{true, false, false}));
  }
}

TEST_F(Openers, CentresTheChartInTheWorkArea) {
  struct Case {
    int w, h;
    // The numbers fit 500 - 2 * w and 300 - 2 * h, the middle of the fixture's 1000 x 600 view
    // with four pixels to a stitch. A 300-stitch chart is then 1200 wide and starts at -100, left
    // of the view.
    double x, y;
  } cases[] = {{100, 50, 300, 200}, {300, 200, -100, -100}};
  for (const Case& k : cases) {
    ImageTab& t = open_picture(k.w, k.h);
    EXPECT_EQ(t.imageMainStitchTopLeftX, k.x);
    EXPECT_EQ(t.imageMainStitchTopLeftY, k.y);
    EXPECT_EQ(t.imageZoomVal, 1);
    EXPECT_TRUE(t.imageSetInitialZoomVal);
  }
}

TEST_F(Openers, AProjectFileRepairsUnfitLayersAndKeepsItsSettings) {
  // One byte short of the 307200 that a 40 x 30 chart's back-stitch layer needs, and filled with 9
  // so that any byte kept from it would show.
  const Bytes back_short(8 * 40 * 8 * 30 * 4 - 1, 9);
  ImageTab& t = open_image_file(image_file(40, 30, {}, back_short));
  ASSERT_TRUE(t.mapImageCurrentBuffs);
  // The file has no partial layer at all, so a blank one is made: 80 x 60 pixels of 4 bytes are
  // 19200. The short back layer below is replaced whole by zeros, not topped up.
  EXPECT_EQ(rt::buffer_get_size(t.mapImageCurrentBuffs->buffs[kLayerPartial]), 19200);
  EXPECT_EQ(buffer_bytes(t.mapImageCurrentBuffs->buffs[kLayerBack]), Bytes(8 * 40 * 8 * 30 * 4, 0));
  EXPECT_TRUE(control.ui[0].toggleGrid);
  EXPECT_EQ(t.imageColorRectangleLeft, 0x111111);
  EXPECT_EQ(t.imageColorRectangleRight, 0x222222);
  ASSERT_EQ(rt::ds_list_size(t.listDropperColors), 20);
  // The file holds droppers 1, 2 and 3. They keep their places, and the list is filled up to 20
  // with white from index 3 on.
  EXPECT_EQ(rt::as_number(rt::ds_list_find_value(t.listDropperColors, 2)), 3);
  EXPECT_EQ(rt::as_number(rt::ds_list_find_value(t.listDropperColors, 3)), 0xFFFFFF);
  EXPECT_EQ(t.listImageCompressedUndoRedo.size(), 1u);
  EXPECT_EQ(t.imageUndoRedoIndex, 0);
  EXPECT_FALSE(rt::surface_exists(t.surfImageMainStitch));
  EXPECT_EQ(control.ui[0].GMS2ButtonState[0][3], 0);
}

TEST_F(Openers, AProjectFileAbove500HasOnlyTheMainLayer) {
  // Both layers are present in the file but are dropped here, not repaired, because the width is
  // above 500.
  ImageTab& t = open_image_file(image_file(501, 10, pixels(2, 2, 5), pixels(2, 2, 5)));
  EXPECT_EQ(t.imagePartialStitchWidth, -1);
  EXPECT_TRUE(t.mapImageCurrentBuffs->buffs[kLayerPartial].is_none());
  EXPECT_TRUE(t.mapImageCurrentBuffs->buffs[kLayerBack].is_none());
}

TEST_F(Openers, AReusedSlotStartsAfresh) {
  // Leaves marks of an earlier tab in the slot's interface state and in the shared colour picker.
  // The import has to set each of them back.
  control.ui[0].leftWindowPaneX = 400;
  control.ui[0].collapseTopPanel = true;
  control.ui[0].GMS2ButtonState[0][3] = 1;
  control.colorPicker.imageColorPickerIndex = 1;
  // Twenty-five droppers are five more than a tab holds, so the list must be cut to 20, the
  // counterpart of filling up a short one.
  ImageTab& t = open_image_file(image_file(4, 4, {}, {}, std::vector<double>(25, 7)));
  EXPECT_EQ(control.ui[0].leftWindowPaneX, 270);
  EXPECT_FALSE(control.ui[0].collapseTopPanel);
  EXPECT_EQ(control.ui[0].GMS2ButtonState[0][3], 0);
  EXPECT_EQ(control.colorPicker.imageColorPickerIndex, 0);
  EXPECT_EQ(control.imageState.imageDropperColInfoTimer[19], 60);
  EXPECT_EQ(rt::ds_list_size(t.listDropperColors), 20);
}

namespace {

// A build file of a uw x uh chart with padding, red except the given cells.
Bytes build_file(int uw, int uh, int l, int t, int r, int b, const std::vector<std::pair<int, uint32_t>>& cells = {},
                 bool background = true, const ThreadTable& threads = {}) {
  // The main layer covers the bare chart, while completed and searched cover the padded size. A 10
  // x 10 chart with padding 3, 2, 4, 1 has 100 main cells but 17 x 13 = 221 in the other two.
  Owned<rt::Buffer> main = buffer_from_bytes(pixels(uw, uh, 0xFF000000 | kRed));
  // Cells are set before build_colour_tables runs, so that the tables list their colours too.
  for (auto [i, v] : cells) rt::buffer_poke(main, 4 * i, rt::buffer_u32, v);
  const int W = uw + l + r, H = uh + t + b;
  Owned<rt::Buffer> completed = buffer_from_bytes(pixels(W, H, 1)), searched = buffer_from_bytes(pixels(W, H, 16));
  BuildSaveRequest q;
  q.buffMain = main, q.buffCompleted = completed, q.buffSearched = searched;
  q.mainWidth = W, q.mainHeight = H, q.padLeft = l, q.padTop = t, q.padRight = r, q.padBottom = b;
  q.backgroundColor = 0x00FF00;
  ColourTables tables = build_colour_tables(q, threads);
  std::string json = build_file_json(q, tables);
  // Cuts the key out by the length of the literal, whose 65280 is the 0x00FF00 set above. Change
  // one and the other must follow, or the search fails and erase throws.
  if (!background) json.erase(json.find(",\"buildBackgroundColor\""), std::string(",\"buildBackgroundColor\":65280").size());
  // The order of the chunks is the file's layout. The two empty entries hold their places so that
  // completed and searched stay fourth and fifth.
  const rt::Buffer chunks[] = {main, rt::Buffer::none(), rt::Buffer::none(), completed, searched};
  Owned<rt::Buffer> file = write_chunk_file(kBuildFileMagic, 1, json, chunks);
  return buffer_bytes(file);
}

}  // namespace

TEST_F(Openers, ABuildTabKnowsItsPaddedCells) {
  BuildFileContents c;
  ASSERT_EQ(build_read_file(build_file(10, 10, 3, 2, 4, 1), program_file_version(), c), "");
  control.projectState.tabIndex = 1;
  build_import_file_from_tavr(control, std::move(c));
  BuildTab& t = control.build[1];
  EXPECT_EQ(t.buildMainStitchWidth, 17);
  EXPECT_EQ(t.buildMainStitchHeight, 13);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 17; ++x) {
      // The left padding of 3 puts the ten chart columns at x 3 to 12, and the top padding of 2
      // puts the rows at y 2 to 11.
      const bool chart = x >= 3 && x <= 12 && y >= 2 && y <= 11;
      // ASSERT stops at the first wrong cell, where EXPECT could report up to 221 of them.
      ASSERT_EQ(t.symbol_at(x, y), chart ? 0 : -1) << x << "," << y;
      ASSERT_EQ(t.black_and_white_at(x, y) == -1, !chart) << x << "," << y;
    }
  EXPECT_EQ(t.buildTotalPodsWidth, 1);
  EXPECT_EQ(t.buildTotalPodsHeight, 1);
  ASSERT_EQ(t.listBuildCompressedUndoRedo.size(), 1u);
  EXPECT_EQ(t.buildUndoRedoIndex, 0);
  EXPECT_EQ(buffer_bytes(t.listBuildCompressedUndoRedo[0].buff_completed), pixels(17, 13, 1));
  EXPECT_EQ(buffer_bytes(t.listBuildCompressedUndoRedo[0].buff_searched), pixels(17, 13, 16));
  EXPECT_EQ(t.buildBackgroundColor, 0x00FF00);
  EXPECT_EQ(t.buildCellSize, 8);
  EXPECT_EQ(control.ui[1].GMS2ButtonState[1][3], 1);
  EXPECT_EQ(control.ui[1].GMS2ButtonState[1][5], 0);
  // The closing steps counted the chart.
  EXPECT_EQ(t.buildTotalStitches, 100);
  // Four 4-byte quarters make 16 bytes a stitch, counted over the 10 x 10 chart without its
  // padding.
  EXPECT_EQ(buffer_bytes(t.buffBuildPackedPartialStitch), Bytes(16 * 10 * 10, 0));
}

TEST_F(Openers, ABuildChartAbove500GetsZeroPackedQuarters) {
  BuildFileContents c;
  ASSERT_EQ(build_read_file(build_file(501, 2, 0, 0, 0, 0), program_file_version(), c), "");
  control.projectState.tabIndex = 0;
  build_import_file_from_tavr(control, std::move(c));
  BuildTab& t = control.build[0];
  // The unpacked layer is missing above the limit, yet the packed buffer still exists at full
  // size, 16032 zero bytes.
  EXPECT_TRUE(t.buffBuildPartialStitch.is_none());
  EXPECT_EQ(buffer_bytes(t.buffBuildPackedPartialStitch), Bytes(16 * 501 * 2, 0));
}

TEST_F(Openers, AColourWithoutASymbolTakesThread310OrSymbol0) {
  // The file's tables know red (symbol 0) and black (symbol 1); cell 1 holds
  // a colour they do not list.
  const ThreadTable threads = thread_table(control.catalogue.mapAllColorsToInfo);
  for (bool withBlack : {true, false}) {
    // Without black, cell 1 is written red as well, so the file's tables hold red alone and symbol
    // 0 is the only one to fall back on.
    Bytes bytes = build_file(2, 1, 0, 0, 0, 0, {{1, 0xFF000000 | (withBlack ? kBlack : kRed)}}, false, threads);
    BuildFileContents c;
    ASSERT_EQ(build_read_file(bytes, program_file_version(), c), "");
    // Byte 4 is cell 1. Changing it after the read makes the layer disagree with tables that were
    // already loaded.
    rt::buffer_poke(c.buff_main_stitch, 4, rt::buffer_u32, 0xFF000000 | kOdd);
    control.projectState.tabIndex = 0;
    build_import_file_from_tavr(control, std::move(c));
    EXPECT_EQ(control.build[0].symbol_at(1, 0), withBlack ? 1 : 0) << withBlack;
    // The file was built without its background key, so the tab takes white.
    EXPECT_EQ(control.build[0].buildBackgroundColor, 0xFFFFFF);
  }
}

TEST(PackedLayers, PacksQuartersAndBackStitchesByStitch) {
  // A 2 x 2 layer is a single stitch whose quarters already lie in row order, so packing must
  // leave it as it is.
  Owned<rt::Buffer> one = buffer_from_bytes(Bytes{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0});
  Owned<rt::Buffer> packed = create_packed_partial_stitch_buffer(one, 2, 2);
  EXPECT_EQ(buffer_bytes(packed), buffer_bytes(one));

  Bytes layer = pixels(4, 2);
  layer[12] = 7;  // pixel (3, 0): the second stitch's TR
  Owned<rt::Buffer> two = buffer_from_bytes(layer);
  Owned<rt::Buffer> packed_two = create_packed_partial_stitch_buffer(two, 4, 2);
  Bytes want(32, 0);
  // Pixel (3, 0) lies in stitch 1, which starts at byte 16, and is that stitch's second quarter, 4
  // bytes further on: byte 20.
  want[16 + 4] = 7;
  EXPECT_EQ(buffer_bytes(packed_two), want);
  EXPECT_EQ(buffer_bytes(two), layer);

  Bytes back;
  // Values start at 1, so a pixel that was copied can be told from zero filling.
  for (uint32_t i = 0; i < 12 * 8; ++i) put_u32(back, i + 1);
  Owned<rt::Buffer> b = buffer_from_bytes(back);
  // Leaves the buffer's position in the middle, since packing must start from the first pixel
  // wherever the position stands.
  rt::buffer_seek(b, rt::buffer_seek_start, 40);
  Owned<rt::Buffer> blocks = create_packed_back_stitch_buffer(b, 12, 8);
  // Twelve pixels across need two blocks of 8 x 8, each 256 bytes. The second has four real
  // columns and four of filling.
  ASSERT_EQ(rt::buffer_get_size(blocks), 512);
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) {
      // With j = 1 and i = 2 the first block holds 12 + 2 + 1 = 15. In the second block, j = 1 and
      // i = 3 give 12 + 8 + 3 + 1 = 24, and i = 4 onwards is zero.
      EXPECT_EQ(u32_at(blocks, 4 * (8 * j + i)), static_cast<uint32_t>(j * 12 + i + 1));
      EXPECT_EQ(u32_at(blocks, 256 + 4 * (8 * j + i)), i < 4 ? static_cast<uint32_t>(j * 12 + 8 + i + 1) : 0u);
    }
}
