// The back-stitch mask passes of the grid estimate: probe, cell cleanup with
// the three-corner rule, thin-pixel shave, -2 marking.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "extension/grid/fixtures.hpp"
#include "grid/cells/cells.hpp"
#include "grid/mask/mask_cleanup.hpp"

namespace tavrin::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace g = ext::grid;

// A picture that is one cell of w x h interior pixels (column 0, row 0)
// inside a one-pixel frame of grid-line pixels (index -1).
struct OneCell {
  int w, h, W, H;
  std::vector<uint8_t> mask;
  std::vector<int32_t> ix, iy;
  OneCell(int iw, int ih) : w(iw), h(ih), W(iw + 2), H(ih + 2), mask(std::size_t(W) * H * 4, 0),
                            ix(std::size_t(W) * H, -1), iy(std::size_t(W) * H, -1) {
    for (int y = 1; y <= h; ++y)
      for (int x = 1; x <= w; ++x) ix[std::size_t(y) * W + x] = iy[std::size_t(y) * W + x] = 0;
  }
  // Marks interior pixel (u, v) (0-based inside the cell).
  void mark(int u, int v, uint8_t alpha = 255) { set(u + 1, v + 1, alpha); }
  void set(int x, int y, uint8_t alpha) {
    uint8_t* p = mask.data() + (std::size_t(y) * W + x) * 4;
    p[0] = 255, p[1] = 235, p[2] = 30, p[3] = alpha;
  }
  void band(int v0, int v1, uint8_t alpha = 255) {
    for (int v = v0; v <= v1; ++v)
      for (int u = 0; u < w; ++u) mark(u, v, alpha);
  }
  uint64_t marked() const {
    uint64_t n = 0;
    for (std::size_t i = 3; i < mask.size(); i += 4) n += mask[i] != 0;
    return n;
  }
  g::CleanupCounts clean(g::GridLog& log) {
    g::CleanupWorkspace ws;
    ws.reserve(1, ext::ParallelWorkerCount(H), std::size_t(w) * h, std::size_t(W) * H);
    g::CleanupCounts counts;
    g::CleanBackStitchMaskCells(log, g::Mask{mask.data(), W, H}, g::CellIndex{ix.data(), iy.data()}, 1, 1, ws, counts);
    return counts;
  }
};

class GridMask : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    log_.open();
  }
  void TearDown() override {
    log_.close();
    GridTest::TearDown();
  }
  std::string text() { return grid_log(); }
  g::GridLog log_;
};

struct CleanupCase {
  const char* name;
  int v0, v1;       // marked band of interior rows (-1: none)
  uint8_t alpha;
  uint64_t cleared, spared, pixels;
  const char* corners;
};

TEST_F(GridMask, ThreeCornerRuleOnA20x20Interior) {
  const CleanupCase cases[] = {
      {"two-pixel top line", 0, 1, 255, 0, 0, 0, nullptr},  // 10 %: no candidate
      {"top half", 0, 9, 255, 0, 1, 0, nullptr},           // exactly 50 %: TL, TR only
      {"rows 0-15", 0, 15, 255, 0, 1, 0, nullptr},         // 80 %: still two corners
      {"rows 0-16", 0, 16, 255, 1, 0, 340, "TL,TR,BL,BR"},  // the 3-pixel inset reaches the bottom
      {"traced solid", 0, 19, 254, 1, 0, 0, "TL,TR,BL,BR"},  // counted as cleared, nothing removed
  };
  for (const CleanupCase& c : cases) {
    OneCell cell(20, 20);
    cell.band(c.v0, c.v1, c.alpha);
    const uint64_t before = cell.marked();
    const g::CleanupCounts counts = cell.clean(log_);
    EXPECT_EQ(counts.cellsCleared, c.cleared) << c.name;
    EXPECT_EQ(counts.cellsSpared, c.spared) << c.name;
    EXPECT_EQ(counts.pixelsCleared, c.pixels) << c.name;
    EXPECT_EQ(cell.marked(), before - c.pixels) << c.name;
    if (c.corners != nullptr) {
      EXPECT_THAT(text(), HasSubstr(std::string("[") + c.corners + "]")) << c.name;
    }
  }
  const std::string log = text();
  EXPECT_THAT(log, HasSubstr("    cleared cell col 0 row 0 -- fill ratio 85.0% (>= 50% threshold), corners touched by "
                             "one connected blob: 4/4 (>= 3 required) [TL,TR,BL,BR] -- BOTH rules satisfied (50% rule "
                             "and 3-corner rule)\r\n"));
  EXPECT_THAT(log, HasSubstr("    spared cell col 0 row 0 -- fill ratio 50.0% (passed the 50% threshold) but no single "
                             "connected blob reached 3/4 corners -- left alone\r\n"));
  EXPECT_THAT(log, HasSubstr("  cell cleanup: alpha 254 (trace) + 255 (fill) both count toward coverage and corners; "
                             "only alpha 255 is cleared\r\n"));
}

TEST_F(GridMask, CleanupCornersMustShareOneBlob) {
  // Two bands along the top and bottom, not joined, 60 % coverage: each blob
  // reaches two corners only.
  OneCell cell(20, 20);
  cell.band(0, 5);
  cell.band(14, 19);
  EXPECT_EQ(cell.clean(log_).cellsSpared, 1u);
  // A candidate box one pixel wide has no corner at all.
  OneCell thin(1, 12);
  for (int v = 0; v < 12; ++v) thin.mark(0, v);
  EXPECT_EQ(thin.clean(log_).cellsSpared, 1u);
  // Fewer than 8 interior pixels is never a candidate; exactly half of 16 is.
  OneCell seven(7, 1);
  for (int u = 0; u < 7; ++u) seven.mark(u, 0);
  const g::CleanupCounts none = seven.clean(log_);
  EXPECT_EQ(none.cellsCleared + none.cellsSpared, 0u);
  OneCell sixteen(4, 4);
  sixteen.band(0, 1);
  EXPECT_EQ(sixteen.clean(log_).cellsSpared + 0, 1u);
  // Marks on grid-line pixels neither count nor go.
  OneCell edge(20, 20);
  for (int x = 0; x < edge.W; ++x) edge.set(x, 0, 255);
  const g::CleanupCounts e = edge.clean(log_);
  EXPECT_EQ(e.cellsCleared + e.cellsSpared, 0u);
  EXPECT_EQ(edge.marked(), uint64_t(edge.W));
  EXPECT_EQ(g::FormatCornerList(false, false, false, false), "none");
  EXPECT_EQ(g::FormatCornerList(true, false, true, true), "TL,BL,BR");
}

// A w x h mask from rows of '.', 'F' (fill 255), 'T' (traced 254), 'o'
// (alpha 9).
struct MaskPic {
  int w, h;
  std::vector<uint8_t> px;
  explicit MaskPic(std::initializer_list<const char*> rows) : w(int(std::strlen(*rows.begin()))), h(int(rows.size())) {
    px.assign(std::size_t(w) * h * 4, 0);
    int y = 0;
    for (const char* r : rows) {
      for (int x = 0; x < w; ++x) {
        const uint8_t a = r[x] == 'F' ? 255 : r[x] == 'T' ? 254 : r[x] == 'o' ? 9 : 0;
        if (a != 0) px[(std::size_t(y) * w + x) * 4 + 3] = a, px[(std::size_t(y) * w + x) * 4] = 255;
      }
      ++y;
    }
  }
  std::string row(int y) const {
    std::string s;
    for (int x = 0; x < w; ++x) {
      const uint8_t a = px[(std::size_t(y) * w + x) * 4 + 3];
      s += a == 255 ? 'F' : a == 254 ? 'T' : a == 0 ? '.' : 'o';
    }
    return s;
  }
  uint64_t shave() {
    std::vector<uint8_t> snapshot(std::size_t(w) * h);
    uint64_t shaved = 0;
    g::ShaveThinMaskPixels(g::Mask{px.data(), w, h}, snapshot, shaved);
    return shaved;
  }
};

TEST_F(GridMask, ThinPixelShave) {
  MaskPic m({"FFFFFF..",   // one-pixel fill line: goes
             "........",
             "TTTTTT..",   // traced line: stays
             "........",
             ".FF..F.o",   // 2x2 block stays; lone pixels go
             ".FF...F.",   // diagonal chain goes
             "TF......",   // fill beside traced: a full 2x2 with support
             "TF.....F"}); // corner pixel alone: goes
  EXPECT_EQ(m.shave(), 10u);
  EXPECT_EQ(m.row(0), "........");
  EXPECT_EQ(m.row(2), "TTTTTT..");
  EXPECT_EQ(m.row(4), ".FF.....");
  EXPECT_EQ(m.row(5), ".FF.....");
  EXPECT_EQ(m.row(6), "TF......");
  EXPECT_EQ(m.row(7), "TF......");
  // A second pass removes nothing.
  EXPECT_EQ(m.shave(), 0u);
  MaskPic empty({"....", "...."});
  EXPECT_EQ(empty.shave(), 0u);
  EXPECT_EQ(g::FormatMaskCleanupReport({}, 0),
            "--- backstitch mask cleanup ---\n"
            "  cells over 50% filled AND touching >= 3/4 corners (the three's rule), measured against the red cell "
            "overlay: 0\n"
            "  cells that passed the fill-ratio test but were spared by the corner rule (touched 2 or fewer corners): "
            "0\n"
            "  mask pixels cleared: 0\n"
            "  1px-thin pixels shaved (no 2x2 support at that spot): 0");
  EXPECT_THAT(g::FormatMaskCleanupReport({1, 5, 0}, 2), HasSubstr(": 2  (written back into the caller's mask buffer)"));
}

TEST_F(GridMask, ProbeDiagnoses) {
  MaskPic colourOnly({"....", "...."});
  for (std::size_t i = 0; i < colourOnly.px.size(); i += 4) colourOnly.px[i] = 200, colourOnly.px[i + 3] = 0;
  g::ProbeBackStitchMask(log_, g::Picture{colourOnly.px.data(), 4, 2});
  // Exactly 40 % marked: populated, no warning; more: the warning.
  MaskPic forty({"FF...", "FF..."});
  g::ProbeBackStitchMask(log_, g::Picture{forty.px.data(), 5, 2});
  std::string log = text();
  EXPECT_THAT(log, HasSubstr("[DIAGNOSIS: the mask has COLOUR but NO ALPHA."));
  EXPECT_THAT(log, HasSubstr("    first few nonzero-RGB pixels:\r\n      (0,0) rgba=200,0,0,0\r\n      (1,0) rgba=200,0,0,0"
                             "\r\n      (2,0) rgba=200,0,0,0\r\n      (3,0) rgba=200,0,0,0\r\n      (0,1) rgba=200,0,0,0\r\n"));
  EXPECT_THAT(log, HasSubstr("    nonzero ALPHA  : 4 (40.000%)   alpha range 255..255   bbox x 0..1, y 0..1\r\n"));
  EXPECT_THAT(log, Not(HasSubstr("WARNING: the mask covers")));
  MaskPic most({"FFF..", "FF..."});
  g::ProbeBackStitchMask(log_, g::Picture{most.px.data(), 5, 2});
  MaskPic zero({"...", "..."});
  g::ProbeBackStitchMask(log_, g::Picture{zero.px.data(), 3, 2});
  log = text();
  EXPECT_THAT(log, HasSubstr("    [WARNING: the mask covers 50.000% of the image -- that is far\r\n     more than"));
  EXPECT_THAT(log, HasSubstr("    nonzero RGB    : 0 (0.000%)\r\n    [DIAGNOSIS: the mask buffer is ENTIRELY ZERO"));
}

TEST_F(GridMask, MarkingSetsMinusTwo) {
  MaskPic m({"F..", ".T."});
  std::vector<int32_t> ix{0, 0, 0, -1, 1, 1}, iy{0, 0, 0, -1, 0, 0};
  const g::MaskedMarking r = g::MarkMaskedCellIndices(g::Picture{m.px.data(), 3, 2}, g::CellIndex{ix.data(), iy.data()});
  EXPECT_EQ(r.marked, 2u);
  EXPECT_EQ(r.previouslyNegative, 0u);
  EXPECT_EQ(ix, (std::vector<int32_t>{-2, 0, 0, -1, -2, 1}));
  EXPECT_EQ(iy, (std::vector<int32_t>{-2, 0, 0, -1, -2, 0}));
  MaskPic band({"...", "F.."});
  EXPECT_EQ(g::MarkMaskedCellIndices(g::Picture{band.px.data(), 3, 2}, g::CellIndex{ix.data(), iy.data()})
                .previouslyNegative, 1u);
}

}  // namespace
}  // namespace tavrin::test
