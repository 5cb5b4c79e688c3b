// The capture overlay repaint through the C interface, with its log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/args.hpp"
#include "api/colour.h"
#include "extension/colour/pictures.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Read as signed 32-bit numbers these are -1 and -2, the form in which the log counts them.
constexpr uint32_t kNone = 0xFFFFFFFFu, kNoneHighlighted = 0xFFFFFFFEu;
constexpr Rgba kPaintRed{255, 0, 0, 255}, kPaintGreen{0, 255, 0, 255};

// One overlay with its grid and cell index buffers, and the parameter block.
struct Scene {
  Picture overlay;
  int columns, rows;
  std::vector<uint32_t> grid;
  // One entry per overlay pixel, giving the grid column and row it belongs to. Both start at -1,
  // which means the pixel maps to no cell.
  std::vector<int32_t> cellX, cellY;
  // Four 32-bit sizes take bytes 0 to 15 and four 64-bit buffer addresses take bytes 16 to 47.
  unsigned char block[48] = {};

  // The grid starts with 0, which is a real thread index and not "none", so a cell counts as
  // assigned until a test overwrites it.
  Scene(int w, int h, int cols, int rws, Rgba fill)
      : overlay(w, h, fill), columns(cols), rows(rws), grid(std::size_t(cols) * rws, 0),
        cellX(std::size_t(w) * h, -1), cellY(std::size_t(w) * h, -1) {}

  void cell(int pixel, int x, int y) {
    cellX[pixel] = x;
    cellY[pixel] = y;
  }
  // Fills the block from the scene's present state and returns it. Call it again after copying a
  // scene or replacing a buffer: a copied block still holds the addresses of the scene it was
  // copied from. The scene must outlive the use of the block.
  unsigned char* params() {
    ext::Block b(block);
    b.set_i32(0, overlay.width);
    b.set_i32(4, overlay.height);
    b.set_i32(8, columns);
    b.set_i32(12, rows);
    b.set_u64(16, reinterpret_cast<uintptr_t>(overlay.data()));
    b.set_u64(24, reinterpret_cast<uintptr_t>(grid.data()));
    b.set_u64(32, reinterpret_cast<uintptr_t>(cellX.data()));
    b.set_u64(40, reinterpret_cast<uintptr_t>(cellY.data()));
    return block;
  }
};

// Points XDG_RUNTIME_DIR at a temporary directory, so that the debug log is written there and can
// be read back, and puts the old value back afterwards.
class ColourPaintDmc : public WorkerFixture {
 protected:
  void SetUp() override {
    WorkerFixture::SetUp();
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // The text is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    if (old != nullptr) oldRuntime_ = old;
    // Kept apart from the text so that a variable that was unset is unset again, not set to an
    // empty string.
    hadRuntime_ = old != nullptr;
    // A runtime directory is expected to be accessible to its owner alone, so the permissions are
    // replaced by exactly that.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (hadRuntime_) ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    WorkerFixture::TearDown();
  }
  // Reads the file anew each time, so the text is that of the latest paint call.
  std::string log() const { return read_text((dir_.path() / "Tavrin" / "Tavrin_PaintDmc_Debug.log").string()); }

 private:
  TempDir dir_;
  std::string oldRuntime_;
  bool hadRuntime_ = false;
};

// A 4 x 3 overlay over a 2 x 2 grid: cell (0,0) black thread 0, (1,0) no
// thread, (0,1) highlighted without thread, (1,1) thread 0x00ABCDEF.
Scene mixed_scene() {
  Scene s(4, 3, 2, 2, {200, 0, 0, 120});
  // The grid is stored row by row: index 1 is column 1 of row 0, and index 2 is column 0 of row 1.
  s.grid = {0, kNone, kNoneHighlighted, 0x00ABCDEF};
  s.cell(0, 0, 0);   // green: thread 0
  s.cell(1, 1, 0);   // red
  s.cell(2, 0, 1);   // red (-2)
  s.cell(3, 1, 1);   // green
  s.cell(4, 1, 1);   // alpha 0: kept
  // The cell has a thread, but a fully transparent pixel is not part of the overlay and must keep
  // its bytes.
  s.overlay.set(4, {1, 2, 3, 0});
  // 5: -1 by default
  s.cell(6, -2, -2);  // highlighted
  // The column is good and only the row is out of range, so the log counts this pixel among the
  // valid X indexes and also among the skipped ones.
  s.cell(7, 0, 2);    // y equals the row count
  s.cell(8, 2, 0);    // x equals the column count
  s.cell(9, 0, -1);   // valid x, negative y
  s.cell(10, 1, 1);   // green
  s.cell(11, 0, 0);   // green
  return s;
}

TEST_F(ColourPaintDmc, PaintsCellsByThreadAndSkipsTheRest) {
  Scene s = mixed_scene();
  const Picture before = s.overlay;
  EXPECT_EQ(PaintDmcAssignedCells(s.params()), 1);
  const Rgba expected[12] = {kPaintGreen,    kPaintRed,      kPaintRed,      kPaintGreen,
                             before.at(4),   before.at(5),   before.at(6),   before.at(7),
                             before.at(8),   before.at(9),   kPaintGreen,    kPaintGreen};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(s.overlay.at(i), expected[i]) << i;

  const std::string text = log();
  // Searching backwards from position 0 can match only at the start, so this checks that the log
  // begins with the title.
  EXPECT_EQ(text.rfind("=== Tavrin -- PaintDmcAssignedCells debug log ===\n", 0), 0u);
  // The tallies cover all twelve pixels: 1 transparent, 3 negative, 2 out of range, 4 green and 2
  // red. Three rows give three threads, although 16 processors are reported. The samples list
  // pixels by their cell alone, which is why pixel (0,1) appears with its unpainted rgba(1,2,3,0).
  for (const char* line : {
           "--- inputs from GML ---", "  image        : 4x3 px", "  stitch grid  : 2x2 cells",
           "  redOverlay   : ok", "  cellIndexY   : ok", "--- DMC grid contents ---", "  cells        : 4",
           "  assigned     : 2", "  -1           : 1", "  -2           : 1", "    cell col 0 row 0 = 0x00000000",
           "    cell col 1 row 1 = 0x00ABCDEF", "  overlay alpha 0     : 1", "  overlay alpha > 0   : 11",
           "  cellIndexX -1       : 1", "  cellIndexX -2       : 1", "  cellIndexX valid    : 9",
           "  cellIndexX other    : 1", "   [WARNING: out-of-range column indexes -- stitch count mismatch?]",
           "  threads                  : 3", "  skipped (alpha 0)        : 1",
           "  skipped (negative index) : 3", "  skipped (out of range)   : 2", "  painted GREEN            : 4",
           "  painted RED              : 2", "--- sample green pixels ---",
           "  px (0,0) -> cell (0,0) dmc 0x00000000  overlay now rgba(0,255,0,255)",
           "  px (0,1) -> cell (1,1) dmc 0x00ABCDEF  overlay now rgba(1,2,3,0)", "RESULT: success\n=== end ===\n"}) {
    EXPECT_THAT(text, HasSubstr(line));
  }
  EXPECT_THAT(text, Not(HasSubstr("WARNING: no cell is assigned")));
  EXPECT_THAT(text, Not(HasSubstr("NOTHING was painted")));
}

TEST_F(ColourPaintDmc, ImplAndForwarderAgreeAndRepaintingChangesNothing) {
  Scene a = mixed_scene();
  // Painting changes the overlay in place, so each entry point needs a fresh scene.
  Scene b = mixed_scene();
  EXPECT_EQ(PaintDmcAssignedCells(a.params()), 1);
  EXPECT_EQ(PaintDmcAssignedCells_Impl(b.params()), 1);
  EXPECT_EQ(a.overlay.bytes, b.overlay.bytes);
  const Picture once = a.overlay;
  // Painted pixels are opaque and skipped ones are untouched, so a second pass selects the same
  // pixels and gives them the same colours.
  EXPECT_EQ(PaintDmcAssignedCells(a.params()), 1);
  EXPECT_EQ(a.overlay.bytes, once.bytes);
}

TEST_F(ColourPaintDmc, EmptyOverlayAndEmptyGridWarn) {
  // Every pixel has alpha 0 and the only cell has no thread, so the warnings about the grid, the
  // overlay and the empty result all appear in one log.
  Scene s(3, 2, 1, 1, {0, 0, 0, 0});
  s.grid = {kNone};
  s.cell(0, 0, 0);
  const Picture before = s.overlay;
  EXPECT_EQ(PaintDmcAssignedCells(s.params()), 1);
  EXPECT_EQ(s.overlay.bytes, before.bytes);
  const std::string text = log();
  for (const char* line : {"  [WARNING: no cell is assigned -- every cell will paint RED]",
                           "   [WARNING: the red overlay is EMPTY -- nothing can be painted]",
                           "  [WARNING: NOTHING was painted -- every pixel was skipped]",
                           "  (none -- no pixel maps to an assigned cell)", "  threads                  : 2"}) {
    EXPECT_THAT(text, HasSubstr(line));
  }

  // The overlay is visible here but no pixel was given a cell, so the index warning appears
  // without the one about an empty overlay.
  Scene unmapped(2, 2, 1, 1, kPaintRed);
  EXPECT_EQ(PaintDmcAssignedCells(unmapped.params()), 1);
  EXPECT_THAT(log(), HasSubstr("   [WARNING: no pixel maps to a cell -- cell index buffers empty or stale]"));
  // The log holds the last call only.
  EXPECT_THAT(log(), Not(HasSubstr("EMPTY")));
}

TEST_F(ColourPaintDmc, RefusedBlocksPaintNothing) {
  struct Case {
    const char* name;
    std::size_t field;  // offset to overwrite, or 99 for a null block
    uint64_t value;
    // Chooses how the value is written: true for a 64-bit address field, false for a 32-bit size
    // field.
    bool wide;
    const char* reason;
    const char* nullLine;
    bool widen = false;  // width 65536 as well
  } cases[] = {
      {"null block", 99, 0, false, "headerData is null -- the GML caller passed no buffer", nullptr},
      {"null overlay", 16, 0, true, "one or more buffer pointers is null (see above)", "  redOverlay   : NULL"},
      {"null grid", 24, 0, true, "one or more buffer pointers is null (see above)", "  dmcGrid      : NULL"},
      {"null cell X", 32, 0, true, "one or more buffer pointers is null (see above)", "  cellIndexX   : NULL"},
      {"null cell Y", 40, 0, true, "one or more buffer pointers is null (see above)", "  cellIndexY   : NULL"},
      {"zero width", 0, 0, false, "non-positive dimension in the header", nullptr},
      {"zero height", 4, 0, false, "non-positive dimension in the header", nullptr},
      {"zero columns", 8, 0, false, "non-positive dimension in the header", nullptr},
      {"negative rows", 12, 0xFFFFFFFF, false, "non-positive dimension in the header", nullptr},
      {"2^31 pixels", 4, 32768, false, "image of 2^31 pixels or more", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s = mixed_scene();
    const Picture before = s.overlay;
    unsigned char* block = s.params();
    // With the height of 32768 this makes 65536 * 32768 = 2^31 pixels, one more than a signed
    // 32-bit integer can hold. The buffers still have twelve entries, so the call has to refuse
    // before it reads them.
    if (c.widen) ext::Block(block).set_i32(0, 65536);
    if (c.field != 99) {
      if (c.wide) ext::Block(block).set_u64(c.field, c.value);
      else ext::Block(block).set_i32(c.field, static_cast<int32_t>(c.value));
    }
    EXPECT_EQ(PaintDmcAssignedCells(c.field == 99 ? nullptr : block), -1);
    EXPECT_EQ(s.overlay.bytes, before.bytes);
    const std::string text = log();
    EXPECT_THAT(text, HasSubstr(std::string("FAILED: ") + c.reason + "\n=== end (failure) ===\n"));
    if (c.nullLine != nullptr) {
      EXPECT_THAT(text, HasSubstr(c.nullLine));
    }
    // The refusal must come before the paint pass starts, not after part of it.
    EXPECT_THAT(text, Not(HasSubstr("--- paint pass ---")));
  }
}

TEST_F(ColourPaintDmc, SameOverlayWithOneAndSixteenWorkers) {
  Scene s(31, 17, 5, 4, {0, 0, 0, 0});
  std::mt19937 rng(3);
  // About a third of the cells have no thread, so both paint colours occur.
  for (auto& v : s.grid) v = rng() % 3 == 0 ? kNone : rng();
  for (int i = 0; i < s.overlay.count(); ++i) {
    s.overlay.set(i, {uint8_t(rng()), 7, 7, uint8_t(rng() % 2 ? 200 : 0)});
    // Columns run from -1 to 5 on a grid of 5 and rows from -1 to 4 on a grid of 4, so both kinds
    // of bad index turn up on each axis.
    s.cell(i, int(rng() % 7) - 1, int(rng() % 6) - 1);
  }
  expect_same_with_1_and_16_workers(s.overlay, [&s](Picture& p) {
    // Each run gets its own scene, and its block is built after the overlay is replaced so that it
    // points at the copy. The painted overlay is then handed back through p for the comparison.
    Scene copy = s;
    copy.overlay = p;
    const double r = PaintDmcAssignedCells(copy.params());
    p = copy.overlay;
    return r;
  });
}

}  // namespace
}  // namespace tavrin::test
