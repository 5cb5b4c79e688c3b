// The stitch view: layers and grid, the pointer's cell and the navigation
// gestures, marking with the pencil and the search, the hover boxes and the
// tab keys.
#include "build/cell_queries.hpp"
#include "build/tab/sections.hpp"
#include "build/view/layers.hpp"
#include "dialogs/message_box.hpp"
#include "lib/program_state.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "tab_fixture.hpp"

using namespace tavrin;

class BuildStitchView : public BuildTabTest {
 protected:
  void SetUp() override {
    BuildTabTest::SetUp();
    small_chart();
    frame();  // builds the layers
    ASSERT_TRUE(rt::surface_exists(tab().surfBuildCompletedStitch));
  }
  size_t layer_draws() {
    size_t n = 0;
    for (const auto& d : drawn("draw_surface_ext"))
      for (rt::Surface s : {tab().surfBuildWhiteBackgroundStitch.get(), tab().surfBuildCompletedStitch.get()})
        if (static_cast<int32_t>(d.args[0]) == s.id) ++n;
    return n;
  }
  // The grid's lines start on the chart's top or left edge (the rulers'
  // ticks on the view's).
  std::vector<rt::gfx::DrawCall> grid_lines() {
    std::vector<rt::gfx::DrawCall> out;
    for (const auto& d : drawn("draw_line_width_colour"))
      if ((d.args[0] == d.args[2] && d.args[1] == tab().buildMainStitchTopLeftY) ||
          (d.args[1] == d.args[3] && d.args[0] == tab().buildMainStitchTopLeftX))
        out.push_back(d);
    return out;
  }
  void press_at(int x, int y) {
    move_to_cell(x, y);
    rt::headless::mouse_down(1);
    frame();
  }
  void release() {
    rt::headless::mouse_up(1);
    frame();
  }
  std::vector<std::pair<std::string, std::pair<double, double>>> boxes() {
    // An info box draws its lines with one draw_text_colour at (x, y); the
    // first line of each.
    std::vector<std::pair<std::string, std::pair<double, double>>> out;
    for (const auto& d : drawn("draw_text_colour"))
      out.push_back({d.text.substr(0, d.text.find('\n')), {d.args[0], d.args[1]}});
    return out;
  }
  // The frames of the grab hand drawn at the pointer in the last frame.
  std::vector<double> hand_frames() {
    std::vector<double> out;
    for (const auto& d : drawn("draw_sprite_ext"))
      if (d.args[0] == rt::sprite_find("spr_cursor_hand").id) out.push_back(d.args[1]);
    return out;
  }
  bool box(const std::string& text, double x, double y) {
    for (const auto& b : boxes())
      if (b.first == text && b.second.first == x && b.second.second == y) return true;
    return false;
  }
};

TEST_F(BuildStitchView, MissingLayerDrawsNoneButTheGridAndRebuilds) {
  control.ui[0].toggleGrid = true;
  tab().buildViewTypeIndex = 1;
  tab().surfBuildTemplateStitch.reset();  // not even drawn in view type 1
  frame();
  EXPECT_EQ(layer_draws(), 0u);
  EXPECT_FALSE(grid_lines().empty());
  EXPECT_TRUE(rt::surface_exists(tab().surfBuildTemplateStitch));
  frame();
  EXPECT_EQ(layer_draws(), 2u);
}

TEST_F(BuildStitchView, GridLinesCentreAndWidths) {
  control.ui[0].toggleGrid = true;
  struct Case {
    double cell, val, width;
  };
  for (const Case& k : {Case{16, 4, 3}, Case{32, 5, 3}, Case{8, 3, 1}}) {
    place_chart(k.cell, k.val);
    build_clear_layer_surfaces(tab());
    control.ui[0].transitionAlpha = 0.375;  // raised by one fade-in step to 0.5
    frame();
    // 40 x 30: verticals at columns 0 .. 40, horizontals at rows 0 .. 30,
    // the borders; red at column 20 and row 10.
    const auto lines = grid_lines();
    ASSERT_EQ(lines.size(), 5u + 4u + 2u) << k.cell;
    for (const auto& d : lines) {
      EXPECT_EQ(d.args[4], k.width) << k.cell;
      EXPECT_EQ(d.alpha, 0.5) << k.cell;
    }
    EXPECT_EQ(static_cast<uint32_t>(lines[2].args[5]), 0x0000FFu);  // column 20
    EXPECT_EQ(lines[2].args[0], kChartX + 20 * k.cell);
    EXPECT_EQ(static_cast<uint32_t>(lines[6].args[5]), 0x0000FFu);  // row 10
    EXPECT_EQ(static_cast<uint32_t>(lines[0].args[5]), 0u);
  }
}

TEST_F(BuildStitchView, PointerMapsWithFloorAndStrictChartEdges) {
  const StitchPointer p = stitch_pointer(tab(), kChartX - 1, kChartY + 5);
  EXPECT_EQ(p.hoverStitchX, -1);
  EXPECT_EQ(p.hoverStitchY, 0);
  tab().buildCellSize = 0;  // a damaged cell size maps outside the chart
  EXPECT_LT(stitch_pointer(tab(), kChartX - 1, kChartY + 5).hoverStitchX, 0);
  EXPECT_GT(stitch_pointer(tab(), kChartX + 1, kChartY + 5).hoverStitchX, 40);
  tab().buildCellSize = 16;
  // The chart's first pixel column maps to column 0 but is not over the
  // chart: no marking there.
  move(kChartX, kChartY + 16 * 4 + 8);
  rt::headless::mouse_down(1);
  frame();
  release();
  EXPECT_EQ(undo_steps(), 1u);  // only the loader's
  EXPECT_EQ(completed(0, 4), 0u);
}

TEST_F(BuildStitchView, SpaceAndMiddlePanAndSpaceAloneDoesNothing) {
  move_to_cell(10, 10);
  rt::headless::key_down(32);
  frame();
  EXPECT_EQ(program().cursorHandFrame, 0);
  EXPECT_EQ(tab().buildMainStitchTopLeftX, kChartX);
  rt::headless::mouse_down(1);
  frame();
  move_to_cell(12, 11);
  frame();
  EXPECT_EQ(tab().buildMainStitchTopLeftX, kChartX + 32);
  EXPECT_EQ(tab().buildMainStitchTopLeftY, kChartY + 16);
  EXPECT_EQ(completed(10, 10), 0u);  // no marking while panning
  rt::headless::mouse_up(1);
  rt::headless::key_up(32);
  frame();

  const double x0 = tab().buildMainStitchTopLeftX;
  move_to_cell(10, 10);
  rt::headless::mouse_down(3);
  frame();
  move_to_cell(9, 10);
  frame();
  EXPECT_EQ(tab().buildMainStitchTopLeftX, x0 - 16);
  EXPECT_EQ(program().cursorHandFrame, 1);
  // The closed hand is what the pointer shows while the chart is dragged.
  ASSERT_FALSE(hand_frames().empty());
  EXPECT_EQ(hand_frames().back(), 1);
  rt::headless::mouse_up(3);
  frame();
}

TEST_F(BuildStitchView, RightClickCentresThenOpensTheInspectWindow) {
  move_to_cell(14, 12);
  frame();  // the current block follows the pointer
  rt::headless::mouse_down(2);
  frame();
  EXPECT_FALSE(control.buildState.buildJumpView);  // the press does nothing
  rt::headless::mouse_up(2);
  frame();
  ASSERT_TRUE(control.buildState.buildJumpView);
  EXPECT_EQ(tab().buildLastRecTopLeftXArray, 10);
  EXPECT_EQ(tab().buildLastRecTopLeftYArray, 10);
  // The camera jump of the next frame's begin step.
  camera(1, control.buildState.buildViewTargetX, control.buildState.buildViewTargetY);
  control.buildState.buildJumpView = false;
  move_to_cell(14, 12);
  frame();
  rt::headless::mouse_down(2);
  frame();
  rt::headless::mouse_up(2);
  frame();
  EXPECT_TRUE(tab().buildDisplayBlock);
  EXPECT_FALSE(control.buildState.buildJumpView);
}

TEST_F(BuildStitchView, LastBlockOutlineInsets) {
  tab().buildLastRecTopLeftXArray = 10;
  tab().buildLastRecTopLeftYArray = 0;
  struct Case {
    double cell, val, firstInset;
  };
  for (const Case& k : {Case{8, 3, 1}, Case{16, 4, 2}}) {
    place_chart(k.cell, k.val);
    tab().buildLastRecTopLeftXArray = 10;
    tab().buildLastRecTopLeftYArray = 0;
    move(100, 100);  // off the chart: only the last block's outline
    frame();
    std::vector<rt::gfx::DrawCall> outlines;
    for (const auto& d : drawn("draw_rectangle_colour"))
      if (d.args.back() == 1) outlines.push_back(d);
    ASSERT_GE(outlines.size(), 3u) << k.cell;
    EXPECT_EQ(outlines[0].args[0], kChartX + 10 * k.cell + k.firstInset) << k.cell;
    EXPECT_EQ(static_cast<uint32_t>(outlines[1].args[4]), 0x0000FFu) << k.cell;
  }
}

TEST_F(BuildStitchView, PencilStrokeMarksFromThePressAndRecordsOneStep) {
  const double progress = tab().buildProgress;
  press_at(10, 10);
  EXPECT_EQ(completed(10, 10), 1u);  // the press marks its own cell
  move_to_cell(11, 10);
  frame();
  move_to_cell(3, 3);  // completed already: the stroke only completes
  frame();
  move(100, 100);  // released off the chart
  release();
  EXPECT_EQ(completed(11, 10), 1u);
  EXPECT_EQ(completed(3, 3), 1u);
  EXPECT_EQ(tab().buildProgress, progress + 2);
  EXPECT_EQ(undo_steps(), 2u);

  // A stroke from a completed stitch clears, and only completed ones.
  move_to_cell(10, 10);
  frame();
  press_at(10, 10);
  move_to_cell(12, 10);
  frame();
  release();
  EXPECT_EQ(completed(10, 10), 0u);
  EXPECT_EQ(completed(12, 10), 0u);
  EXPECT_EQ(undo_steps(), 3u);
}

TEST_F(BuildStitchView, PencilCursorShowsWhatAPressWouldDo) {
  // The eraser over a completed stitch, the pencil over one still to do, the
  // pencil faded over bare fabric.
  struct Case {
    int x, y;
    double frame, alpha;
  } cases[] = {{3, 3, 1, 1}, {10, 10, 0, 1}, {5, 5, 0, 0.5}};
  const double pencil = rt::sprite_find("spr_cursor_pencil_eraser").id;
  for (const Case& k : cases) {
    move_to_cell(k.x, k.y);
    frame();
    std::vector<std::pair<double, double>> shown;  // frame, alpha
    for (const auto& d : drawn("draw_sprite_ext"))
      if (d.args[0] == pencil) shown.emplace_back(d.args[1], d.args[8]);
    EXPECT_EQ(shown, (std::vector<std::pair<double, double>>{{k.frame, k.alpha}})) << k.x << ", " << k.y;
  }
}

TEST_F(BuildStitchView, AStrokeThatChangesNothingKeepsTheRedoSteps) {
  press_at(10, 10);
  release();
  ASSERT_EQ(undo_steps(), 2u);
  build_undo_redo_changes(build_tab_at(control.build, control.projectState.tabIndex), false);
  // A click on bare fabric changes nothing and records nothing.
  press_at(5, 5);
  release();
  EXPECT_EQ(undo_steps(), 2u);
  EXPECT_EQ(tab().buildUndoRedoIndex, 0);
}

TEST_F(BuildStitchView, SearchClickMarksTheBlockButNotOnFabricOrAQuarterBreakdown) {
  tab().buildTogglePencilSearchMode = true;
  tab().buildToggleOneBlockAllBlocks = false;
  press_at(5, 5);
  release();
  EXPECT_EQ(tab().buildSearchStitchesAlpha, 0.5);
  EXPECT_EQ(searched(6, 5), 0u);
  press_at(7, 5);  // quarters of two colours: the model refuses
  release();
  EXPECT_EQ(searched(6, 5), 0u);
  press_at(6, 6);
  release();
  EXPECT_EQ(searched(6, 5), 16u);
  EXPECT_EQ(searched(12, 5), 0u);  // another block
  EXPECT_EQ(searched(3, 3), 0u);   // completed
}

TEST_F(BuildStitchView, HoverBoxes) {
  // A whole stitch: its thread and its coordinates 50 below.
  move_to_cell(10, 10);
  frame();
  const auto [px, py] = cell_point(10, 10);
  EXPECT_TRUE(box("1.) thread0", px + 20, py + 15));
  EXPECT_TRUE(box("x: 10, y: 10", px + 20, py + 15 + 50));
  // Padding: the fabric and coordinates.
  move_to_cell(0, 0);
  frame();
  const auto [qx, qy] = cell_point(0, 0);
  EXPECT_TRUE(box("Aida", qx + 20, qy + 15));
  EXPECT_TRUE(box("x: 0, y: 0", qx + 20, qy + 15 + 50));
  // Bare fabric: the ring only.
  move_to_cell(5, 5);
  frame();
  EXPECT_TRUE(boxes().empty());
  EXPECT_FALSE(drawn("draw_roundrect_colour_ext").empty());
  // Quarters: slots 0 and 3, coordinates 200 below.
  move_to_cell(7, 5);
  frame();
  const auto [rx, ry] = cell_point(7, 5);
  EXPECT_TRUE(box("TL: 1.) thread0", rx + 20, ry + 15));
  EXPECT_TRUE(box("BR: 2.) thread1", rx + 20, ry + 15 + 150));
  EXPECT_TRUE(box("x: 7, y: 5", rx + 20, ry + 15 + 200));
}

TEST_F(BuildStitchView, HoveredBackStitchWinsOverTheCell) {
  // A segment along the top edge of padded cell (10, 10): half stitches
  // from the first unpadded cell.
  const std::array<int32_t, 5> rec = {2 * 8, 2 * 8, 2 * 9, 2 * 8, static_cast<int32_t>(buildtest::kB)};
  const rt::Buffer b = rt::buffer_create(20, rt::buffer_fixed, 1);
  std::memcpy(rt::buffer_get_address(b), rec.data(), 20);
  tab().buffBuildBackStitchSegments = b;
  tab().buildBackStitchSegmentCount = 1;
  const auto [px, py] = cell_point(10, 10);
  move(px, py - 7);
  frame();
  bool backStitch = false;
  for (const auto& b2 : boxes()) {
    EXPECT_NE(b2.first.rfind("x: ", 0), 0u) << "no coordinate box";
    if (b2.first.find("Back stitch") != std::string::npos) backStitch = true;
  }
  EXPECT_TRUE(backStitch);
}

TEST_F(BuildStitchView, F1WinsOverF2AndEndsThePass) {
  rt::headless::key_down(112);
  rt::headless::key_down(113);
  frame();
  rt::headless::key_up(112);
  rt::headless::key_up(113);
  button(ButtonId::ChangeView, 1);
  rt::headless::key_down('V');
  frame();
  rt::headless::key_up('V');
  // The command stage did not run in the ended pass: V is still unused.
  EXPECT_EQ(tab().buildViewTypeIndex, 0);
}

// With the inspect window open the layers are drawn only around what its
// cells will cover: every pixel of the frame equals the frame that draws all
// layers first, at each cell size and view type, with back stitches crossing
// the covered edges, and for blocks whose cells leave gaps (nothing skipped).
TEST_F(BuildStitchView, LayersSkippedUnderTheInspectWindowLeaveEveryPixel) {
  struct Case {
    double cell, val;
    int blockX, blockY;
    bool stitches;
    int viewType;
    bool covered;  // whether a rectangle is left out
  };
  const Case cases[] = {
      {16, 4, 10, 10, true, 0, true},  {16, 4, 10, 10, true, 1, true},  {8, 3, 20, 10, true, 0, true},
      {32, 5, 10, 10, true, 1, true},  {16, 4, 35, 25, true, 0, true},  {16, 4, 10, 10, false, 0, true},
      {16, 4, -1, -1, true, 0, false}, {16, 4, 35, 25, false, 0, true},
  };
  // Long diagonals and edges over the whole chart, short ones near the block.
  std::vector<int32_t> recs;
  for (int k = 0; k < 40; ++k) {
    const int32_t a = 2 * k, b = 2 * (k % 26);
    for (const std::array<int32_t, 4> s :
         {std::array<int32_t, 4>{a, 0, 0, a}, {0, b, 72, b}, {a, 0, a, 52}, {a, b, a + 1, b + 2}})
      for (int32_t v : s) recs.push_back(v);
    recs.push_back(static_cast<int32_t>(k % 2 ? buildtest::kB : buildtest::kC));
  }
  const rt::Buffer segs = rt::buffer_create(static_cast<int64_t>(4 * recs.size()), rt::buffer_fixed, 1);
  std::memcpy(rt::buffer_get_address(segs), recs.data(), 4 * recs.size());
  tab().buffBuildBackStitchSegments = segs;
  tab().buildBackStitchSegmentCount = static_cast<double>(recs.size() / 5);
  control.ui[0].toggleGrid = true;
  auto window = [] {
    const rt::SurfacePixels p = rt::gfx::window_pixels();
    return std::vector<uint8_t>(p.data, p.data + p.size_bytes());
  };
  auto layer_calls = [&] {
    size_t n = 0;
    for (const auto& d : drawn("draw_surface_ext"))
      n += static_cast<int32_t>(d.args[0]) == tab().surfBuildCompletedStitch.get().id;
    return n;
  };
  for (const Case& k : cases) {
    const std::string at = "cell " + std::to_string(k.cell) + " block " + std::to_string(k.blockX) + "," +
                           std::to_string(k.blockY) + " stitches " + std::to_string(k.stitches) + " view " +
                           std::to_string(k.viewType);
    BuildTab& t = tab();
    t.buildDisplayBlock = false;
    build_free_tab_surfaces(control.build[0]);
    place_chart(k.cell, k.val);
    t.buildViewTypeIndex = k.viewType;
    t.buildRecTopLeftXArray = t.buildLastRecTopLeftXArray = k.blockX;
    t.buildRecTopLeftYArray = t.buildLastRecTopLeftYArray = k.blockY;
    t.buildToggleDisplayBlockMainStitches = k.stitches;
    t.buildDisplayBlock = true;
    move(700, 380);  // over the window's cells
    for (int i = 0; i < 12; ++i) frame();  // layers built, fades settled
    std::vector<uint8_t> frames[2];
    size_t calls[2];
    for (bool skip : {false, true}) {
      build_tab_control().drawHiddenLayers = !skip;
      rt::surface_set_target(rt::application_surface);
      rt::draw_clear(rt::Colour(0xFF00FF));
      rt::surface_reset_target();
      frame();
      frames[skip] = window();
      calls[skip] = layer_calls();
    }
    build_tab_control().drawHiddenLayers = false;
    ASSERT_FALSE(frames[0].empty()) << at;
    EXPECT_TRUE(frames[0] == frames[1]) << at;
    EXPECT_EQ(calls[0], 1u) << at;
    EXPECT_EQ(calls[1] > 1, k.covered) << at;
  }
}
