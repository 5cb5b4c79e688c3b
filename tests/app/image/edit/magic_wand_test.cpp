// The magic wand: the region of one colour, its pictures, and lifting,
// turning, committing and cancelling it, with the clipboard's buffers.
#include "edit_fixture.hpp"
#include "image/tools.hpp"
#include "rt/headless.hpp"

using namespace tavrin;

namespace {

// Follows a magic wand region through its life: selected from a seed pixel or set by hand, turned
// into pictures, lifted off the layer, rotated or mirrored, then committed or cancelled. The
// region lives in the tab as a grid of cells, a top-left corner, a colour and a state, and a
// corner of -1 means there is none. Its picture buffers may be shared with the clipboard, so
// several tests keep a copy of a handle and check who frees the buffer and when.
constexpr uint32_t kRed = rgba(255, 0, 0), kBlue = rgba(0, 0, 255);

// The helpers set a region's fields directly, so most tests do not depend on the flood fill.
class MagicWand : public EditTest {
 public:
  // The cells run row by row, 1 for a cell of the region and 0 for a hole in its box.
  std::vector<uint8_t> grid() { return tab().imageMagicWandGrid->cells; }
  // A region given directly: the grid rows top to bottom ('#' a cell of it)
  // at (x, y) of the full-stitch layer, in blue.
  void region(const std::vector<std::string>& rows, double x, double y) {
    auto g = std::make_shared<WandGrid>();
    // The first row sets the width for all. Rows of another length would shift every cell after
    // them.
    g->width = static_cast<int>(rows[0].size());
    g->height = static_cast<int>(rows.size());
    for (const auto& r : rows)
      for (char ch : r) g->cells.push_back(ch == '#' ? 1 : 0);
    auto& t = tab();
    t.imageMagicWandGrid = g;
    t.imageMagicWandGridWidth = g->width;
    t.imageMagicWandGridHeight = g->height;
    t.imageMagicWandTopLeftX = static_cast<int>(x);
    t.imageMagicWandTopLeftY = static_cast<int>(y);
    t.imageMagicWandSurfaceIndex = 0;
    t.imageMagicWandColor = kBlue & 0xFFFFFF;
    t.imageMagicWandState = MagicWandState::Selected;
    // This comes last because the pictures are built from the fields set above.
    image_construct_magic_wand_surfaces(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
  }
  // A pasted region: the clipboard holds the two pictures, and the region
  // floats on those very buffers (as the controller's paste leaves it).
  void paste_region() {
    region({"#"}, 2, 2);
    auto& t = tab();
    for (int k = 0; k < 2; ++k) {
      const rt::Surface s = k == 0 ? t.surfImageMagicWandBase.get() : t.surfImageMagicWandOutline.get();
      // Four bytes a pixel, the exact size that the copy of the surface fills.
      rt::Buffer b = rt::buffer_create(int64_t{rt::surface_get_width(s)} * rt::surface_get_height(s) * 4,
                                       rt::buffer_fixed, 1);
      rt::buffer_get_surface(b, s, 0);
      t.buffImageCopied[static_cast<size_t>(k)] = b;
    }
    // Both fields now hold the same handle, so freeing the region's buffer would also take the
    // clipboard's.
    t.buffImageMagicWandBase = t.buffImageCopied[0];
    t.buffImageMagicWandOutline = t.buffImageCopied[1];
    // Marked as lifted without emptying any cell: a pasted region did not come from the layer, so
    // there is nothing to remove there.
    t.imageMagicWandLifted = true;
  }
};

TEST_F(MagicWand, TheRegionIsTheFourConnectedRunOfOneColour) {
  make_layers(12, 10, rgba(9, 9, 9));
  auto& t = tab();
  // A checkerboard corner: diagonal cells of one colour are not joined.
  set_pixel(t.surfImageMainStitch, 0, 0, kRed);
  set_pixel(t.surfImageMainStitch, 1, 1, kRed);
  for (int x = 3; x <= 9; ++x) set_pixel(t.surfImageMainStitch, x, 7, kBlue);
  // One step off in blue ends the run, so the colour has to match exactly.
  set_pixel(t.surfImageMainStitch, 10, 7, rgba(0, 0, 254));  // one off in a channel
  ASSERT_TRUE(image_magic_wand_select_at(active_image_records(control), control.ui, kLayerMain, 0, 0));
  EXPECT_EQ(t.imageMagicWandGridWidth, 1);
  EXPECT_EQ(t.imageMagicWandGridHeight, 1);

  ASSERT_TRUE(image_magic_wand_select_at(active_image_records(control), control.ui, kLayerMain, 5, 7));
  EXPECT_EQ(t.imageMagicWandGridWidth, 7);
  EXPECT_EQ(t.imageMagicWandGridHeight, 1);
  EXPECT_EQ(grid(), std::vector<uint8_t>(7, 1));
  // The offset goes from the seed to the corner of the box: the run covers x 3 to 9 and the seed
  // is at 5, so 3 - 5 = -2.
  EXPECT_EQ(t.imageMagicWandTopLeftXOffset, -2);
  EXPECT_EQ(t.imageMagicWandTopLeftX, 3);
  EXPECT_EQ(t.imageMagicWandTopLeftY, 7);
  EXPECT_EQ(t.imageMagicWandColor, kBlue & 0xFFFFFF);
  EXPECT_EQ(t.imageMagicWandState, MagicWandState::Selected);

  // Seeds that are no stitch make no region.
  set_pixel(t.surfImageMainStitch, 4, 4, rgba(9, 9, 9, 254));
  // In turn, a pixel with alpha 254, a column just past the 12-wide layer and a negative one.
  for (auto [x, y] : {std::pair{4, 4}, std::pair{12, 0}, std::pair{-1, 3}}) {
    EXPECT_FALSE(image_magic_wand_select_at(active_image_records(control), control.ui, kLayerMain, x, y));
    EXPECT_EQ(t.imageMagicWandTopLeftX, 3) << "the region before stays";
  }
}

TEST_F(MagicWand, PicturesFollowTheCellSizeUpTo12000Pixels) {
  make_layers(10, 10);
  auto& t = tab();
  region({"#"}, 0, 0);
  // The picture is 4 pixels a cell plus 4 more: 1 * 4 + 4 = 8. The cell fills the top-left 4 x 4
  // pixels of the base, so index 4 is already clear.
  EXPECT_EQ(t.imageMagicWandWidth, 8);
  const auto base = pixels(t.surfImageMagicWandBase), outline = pixels(t.surfImageMagicWandOutline);
  EXPECT_EQ(base[0], kBlue);
  EXPECT_EQ(base[3 * 8 + 3], kBlue);
  EXPECT_EQ(base[4], 0u);
  EXPECT_EQ(outline[2 * 8 + 2], 0xFFFFFFFFu) << "four 2-pixel bands cover a 4-pixel cell";
  EXPECT_EQ(outline[4 * 8 + 4], 0u);

  // Half a pixel per cell on the back-stitch layer: even cells draw nothing.
  t.imageMagicWandSurfaceIndex = kLayerBack;
  t.imageMagicWandGrid = std::make_shared<WandGrid>(WandGrid{2, 2, {1, 1, 1, 0}});
  image_construct_magic_wand_surfaces(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
  // Two cells at half a pixel plus the 4 extra give 5. The three cells set here each have an even
  // column or row, so none is drawn.
  EXPECT_EQ(t.imageMagicWandWidth, 5);
  EXPECT_EQ(pixels(t.surfImageMagicWandBase), std::vector<uint32_t>(25, 0));
  // Only cell (1, 1) is set, with column and row both odd, and it lands on pixel 0.
  t.imageMagicWandGrid = std::make_shared<WandGrid>(WandGrid{2, 2, {0, 0, 0, 1}});
  image_construct_magic_wand_surfaces(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
  EXPECT_EQ(pixels(t.surfImageMagicWandBase)[0], kBlue) << "an odd cell draws one pixel";

  t.imageMagicWandSurfaceIndex = kLayerMain;
  // 2999 * 4 + 4 = 12000 just fits, while 3000 cells need 12004. The refused size also leaves no
  // base surface behind from the pass before.
  for (auto [cells, built] : {std::pair{2999, true}, std::pair{3000, false}}) {
    SCOPED_TRACE(cells);
    t.imageMagicWandGrid = std::make_shared<WandGrid>(
        WandGrid{cells, 1, std::vector<uint8_t>(static_cast<size_t>(cells), 1)});
    // Messages pile up over the test, so only the growth since this point is compared.
    const size_t shown = rt::headless::messages().size();
    image_construct_magic_wand_surfaces(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
    EXPECT_EQ(rt::surface_exists(t.surfImageMagicWandBase), built);
    EXPECT_EQ(rt::headless::messages().size(), shown + (built ? 0 : 1));
    if (!built) {
      EXPECT_EQ(rt::headless::messages().back(), "Surface texture is too large to draw! View will be reset.");
    }
  }
}

TEST_F(MagicWand, TransformTurnsTheGridAndKeepsItCentred) {
  make_layers(20, 20);
  auto& t = tab();
  struct Case {
    std::vector<std::string> rows;
    double x, y, rx, ry;
  };
  // A quarter turn swaps the sides and moves the corner by half their difference. 5 x 3 at (10,
  // 10) gives 10 + 2 / 2 = 11 and 10 - 2 / 2 = 9. For 4 x 1 the halves are 1.5 and -1.5, both cut
  // towards zero, giving (1, -1).
  const Case cases[] = {{{"#....", "#####", "....#"}, 10, 10, 11, 9}, {{"####"}, 0, 0, 1, -1}};
  for (const Case& k : cases) {
    region(k.rows, k.x, k.y);
    const auto first = grid();
    image_magic_wand_transform(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex], true);
    EXPECT_EQ(t.imageMagicWandGridWidth, static_cast<double>(k.rows.size()));
    EXPECT_EQ(t.imageMagicWandTopLeftX, k.rx);
    EXPECT_EQ(t.imageMagicWandTopLeftY, k.ry);
    if (k.rows.size() == 3) {
      // The turn is clockwise: the new column is height - 1 - old row, here 3 - 1 - 0 = 2, and the
      // new row is the old column.
      EXPECT_EQ(t.imageMagicWandGrid->at(2, 0), 1) << "old (0, 0) is new (2, 0)";
    }
    // Three more turns make a full circle. Since halves are cut towards zero both ways, the shifts
    // cancel and the region does not drift; rounding down would move the 4 x 1 one.
    for (int i = 0; i < 3; ++i) image_magic_wand_transform(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex], true);
    EXPECT_EQ(grid(), first);
    EXPECT_EQ(t.imageMagicWandTopLeftX, k.x);
    EXPECT_EQ(t.imageMagicWandTopLeftY, k.y);
  }
  region({"##.", "#.."}, 4, 4);
  // Without the last argument the region is mirrored left to right: "##." becomes ".##". The box
  // keeps its size, so the corner stays, and a second mirror undoes the first.
  image_magic_wand_transform(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
  EXPECT_EQ(grid(), (std::vector<uint8_t>{0, 1, 1, 0, 0, 1}));
  EXPECT_EQ(t.imageMagicWandTopLeftX, 4);
  image_magic_wand_transform(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
  EXPECT_EQ(grid(), (std::vector<uint8_t>{1, 1, 0, 1, 0, 0}));
}

TEST_F(MagicWand, LiftMoveCommitPaintsTheNewPlaceAsOneStep) {
  make_layers(10, 10, kRed);
  auto& t = tab();
  region({"##", "#."}, 1, 1);
  image_magic_wand_lift(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
  EXPECT_TRUE(t.imageMagicWandLifted);
  EXPECT_EQ(t.imageMagicWandPrevTopLeftX, 1);
  // Lifting clears only the alpha, so the pixel still holds its red.
  EXPECT_EQ(pixel(t.surfImageMainStitch, 1, 1), kRed & 0xFFFFFF) << "emptied, colour kept";
  EXPECT_EQ(pixel(t.surfImageMainStitch, 2, 2), kRed) << "a hole of the box is not the region";
  // Moves the region three columns right: its cells now cover (4, 1), (5, 1) and (4, 2), and the
  // hole falls on (5, 2), which must stay red.
  t.imageMagicWandTopLeftX = 4;
  const size_t before = steps();
  image_draw_magic_wand_surface_to_main_surface(control.image[control.projectState.tabIndex]);
  EXPECT_EQ(steps(), before + 1);
  EXPECT_EQ(pixel(t.surfImageMainStitch, 1, 1), kRed & 0xFFFFFF);
  EXPECT_EQ(pixel(t.surfImageMainStitch, 4, 1), kBlue);
  EXPECT_EQ(pixel(t.surfImageMainStitch, 5, 2), kRed);
  EXPECT_EQ(t.imageMagicWandTopLeftX, -1);
  EXPECT_EQ(t.imageMagicWandState, MagicWandState::Empty);
  // Nothing floats any more: a second commit records nothing.
  image_draw_magic_wand_surface_to_main_surface(control.image[control.projectState.tabIndex]);
  EXPECT_EQ(steps(), before + 1);
}

TEST_F(MagicWand, CommitDropsCellsOutsideTheLayer) {
  make_layers(4, 4, kRed);
  auto& t = tab();
  region({"####"}, 0, 0);
  image_magic_wand_lift(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
  // The region now covers rows -1 to 2 of column 1. The cell at row -1 is dropped on commit and
  // the other three are painted.
  image_magic_wand_transform(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex], true);  // 1 x 4 at (1, -1)
  image_draw_magic_wand_surface_to_main_surface(control.image[control.projectState.tabIndex]);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(pixel(t.surfImageMainStitch, 1, y), kBlue) << y;
  // The place the region was lifted from stays empty, since the turned region no longer covers it.
  EXPECT_EQ(pixel(t.surfImageMainStitch, 0, 0), kRed & 0xFFFFFF);
}

TEST_F(MagicWand, LiftThenCancelGivesBackTheCurrentStep) {
  make_layers(6, 6, kRed);
  auto& t = tab();
  region({"##"}, 2, 2);
  // make_layers recorded exactly these pixels, so the current undo step and this copy agree.
  const auto layer = pixels(t.surfImageMainStitch);
  const size_t before = steps();
  image_magic_wand_lift(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
  image_magic_wand_lift(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);  // the rotate button twice lifts once
  image_magic_wand_transform(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex], true);
  image_magic_wand_transform(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex], true);
  // Shows that a buffer exists before the cancel, so that its absence afterwards means it was
  // freed.
  EXPECT_TRUE(rt::buffer_exists(t.buffImageMagicWandBase));
  image_magic_wand_cancel(control.image[control.projectState.tabIndex]);
  // Cancel brings back the lifted cells whatever turns came between, and the number of steps shows
  // that neither lift nor cancel recorded one.
  EXPECT_EQ(pixels(t.surfImageMainStitch), layer);
  EXPECT_EQ(steps(), before);
  EXPECT_FALSE(rt::buffer_exists(t.buffImageMagicWandBase));
  EXPECT_EQ(t.imageMagicWandTopLeftX, -1);
}

TEST_F(MagicWand, APastedRegionLeavesTheClipboardAlive) {
  make_layers(6, 6, kRed);
  auto& t = tab();
  paste_region();
  // The handle is copied first, so the buffer can be checked whatever the commit does to the tab's
  // fields.
  const rt::Buffer base = t.buffImageCopied[0];
  image_draw_magic_wand_surface_to_main_surface(control.image[control.projectState.tabIndex]);
  EXPECT_TRUE(rt::buffer_exists(base));
  EXPECT_EQ(pixel(t.surfImageMainStitch, 2, 2), kBlue);
  // Pasted again, it floats and commits like the first time.
  set_pixel(t.surfImageMainStitch, 2, 2, kRed);
  paste_region();
  image_draw_magic_wand_surface_to_main_surface(control.image[control.projectState.tabIndex]);
  EXPECT_EQ(pixel(t.surfImageMainStitch, 2, 2), kBlue);

  // A mirrored paste gets picture buffers of its own; the clipboard's stay.
  paste_region();
  const rt::Buffer copied = t.buffImageCopied[0];
  image_magic_wand_transform(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
  EXPECT_TRUE(rt::buffer_exists(copied));
  EXPECT_TRUE(rt::buffer_exists(t.buffImageMagicWandBase));
  // A mirrored region needs pictures that differ from the copied ones. With buffers of its own,
  // the cancel can free them without touching the clipboard.
  EXPECT_NE(t.buffImageMagicWandBase, copied);
  image_magic_wand_cancel(control.image[control.projectState.tabIndex]);
  EXPECT_TRUE(rt::buffer_exists(copied));
}

TEST_F(MagicWand, CopyWhileAPasteFloatsHandsTheBuffersToTheRegion) {
  make_layers(6, 6, kRed);
  auto& t = tab();
  paste_region();
  const rt::Buffer base = t.buffImageMagicWandBase, outline = t.buffImageMagicWandOutline;
  // Clearing empties the clipboard's slots but must not free buffers that the floating region
  // still uses. Ownership passes to the region, so the buffer no longer counts as copied.
  image_clear_clipboard(control.image[control.projectState.tabIndex]);
  EXPECT_TRUE(t.buffImageCopied[0].is_none());
  EXPECT_TRUE(rt::buffer_exists(base)) << "the floating region keeps its pictures";
  EXPECT_TRUE(rt::buffer_exists(outline));
  EXPECT_FALSE(image_magic_wand_buffer_is_copied(control.image[control.projectState.tabIndex], base));
  // The region owns them now: its commit frees them.
  image_draw_magic_wand_surface_to_main_surface(control.image[control.projectState.tabIndex]);
  EXPECT_FALSE(rt::buffer_exists(base));
  EXPECT_FALSE(rt::buffer_exists(outline));
  // A clipboard nobody floats on is simply freed.
  t.buffImageCopied[2] = rt::buffer_create(4, rt::buffer_fixed, 1);
  const rt::Buffer other = t.buffImageCopied[2];
  image_clear_clipboard(control.image[control.projectState.tabIndex]);
  EXPECT_FALSE(rt::buffer_exists(other));
}

TEST_F(MagicWand, TheWandSetterDropsALeftoverRegionButNotTheClipboard) {
  make_layers(6, 6, kRed);
  auto& t = tab();
  paste_region();
  const rt::Buffer copied = t.buffImageCopied[0];
  // Starts from another tool, so the call below really switches to the wand.
  t.imageToolTypeIndex = kToolPencil;
  set_image_tool_type_magic_wand(active_image_records(control));
  // The region lets go of its handle and its corner goes back to -1, but the buffer itself lives
  // on because the clipboard still holds it.
  EXPECT_TRUE(rt::buffer_exists(copied));
  EXPECT_TRUE(t.buffImageMagicWandBase.is_none());
  EXPECT_EQ(t.imageMagicWandTopLeftX, -1);
}

}  // namespace
