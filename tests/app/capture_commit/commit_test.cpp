// Committing a capture into the image tab's three layers. A program of its
// own: the capture program stands in for the commit.
#include "capture/pending.hpp"
#include "app/capture/capture_fixture.hpp"

using namespace tavrin;

class Commit : public CaptureTest {
 protected:
  // A capture of a C x R grid: the preview's cells hold `cells` (row-major,
  // repeated), a segment list with the records given.
  void capture(int columns, int rows, const std::vector<uint32_t>& cells, const std::vector<std::array<uint32_t, 6>>& seg = {}) {
    sizes(40, 30, columns, rows);
    rt::Buffer b = buffer(int64_t{4} * columns * rows);
    for (int64_t i = 0; i < int64_t{columns} * rows; ++i) set_word(b, i, cells[size_t(i) % cells.size()]);
    cap().buffImageCapturePreviewMainStitch = b;
    cap().surfImageCapturePreviewMainStitch = rt::surface_create(columns, rows);
    rt::buffer_set_surface(b, cap().surfImageCapturePreviewMainStitch, 0);
    rt::Buffer s = buffer(4 + 24 * int64_t(seg.size()));
    set_word(s, 0, uint32_t(seg.size()));
    for (size_t i = 0; i < seg.size(); ++i)
      for (int f = 0; f < 6; ++f) set_word(s, 1 + 6 * int64_t(i) + f, seg[i][size_t(f)]);
    cap().buffImageCaptureBackStitchSegments = s;
    cap().surfImageCapturePreviewBackStitch.reset();  // made for the grid when needed
    // The picture's old layers, sized for a 40 x 30 picture.
    tab().imageMainStitchWidth = 40, tab().imageMainStitchHeight = 30;
    tab().surfImageMainStitch = rt::surface_create(40, 30);
    tab().surfImagePartialStitch = rt::surface_create(80, 60);
    tab().imagePartialStitchWidth = 80, tab().imagePartialStitchHeight = 60;
    tab().surfImageBackStitch = rt::surface_create(320, 240);
    tab().imageBackStitchWidth = 320, tab().imageBackStitchHeight = 240;
  }
  std::vector<uint32_t> pixels(rt::Surface s) {
    const int64_t n = int64_t{rt::surface_get_width(s)} * rt::surface_get_height(s);
    rt::Buffer b = buffer(4 * n);
    rt::buffer_get_surface(b, s, 0);
    std::vector<uint32_t> out(static_cast<size_t>(n));
    std::memcpy(out.data(), rt::buffer_get_address(b), size_t(4 * n));
    rt::buffer_delete(b);
    return out;
  }
  size_t steps() { return tab().listImageCompressedUndoRedo.size(); }
};

TEST_F(Commit, ThePreviewBecomesTheChartWithEmptyCellsLeftEmpty) {
  const uint32_t red = 0xFF0000FFu, none = 0x00123456u;
  // Thread colours on one back stitch: the shown colour is drawn, (0,0)-(1,0)
  // along the top line.
  capture(3, 2, {red, none, 0xFF00FF00u}, {{0, 0, 1, 0, 0xFF111111u, 0xFF0000C8u}});
  const size_t before = steps();
  image_capture_rebuild_surfaces_using_preview_surfaces(records());
  EXPECT_EQ(tab().imageMainStitchWidth, 3);
  EXPECT_EQ(tab().imageMainStitchHeight, 2);
  const std::vector<uint32_t> main = pixels(tab().surfImageMainStitch);
  EXPECT_EQ(main[0], red);
  EXPECT_EQ(main[1] >> 24, 0u);  // no colour read: no stitch
  EXPECT_EQ(main[2], 0xFF00FF00u);
  EXPECT_EQ(tab().imagePartialStitchWidth, 6);
  EXPECT_EQ(tab().imagePartialStitchHeight, 4);
  for (uint32_t v : pixels(tab().surfImagePartialStitch)) ASSERT_EQ(v, 0u);
  ASSERT_EQ(tab().imageBackStitchWidth, 24);
  EXPECT_EQ(tab().imageBackStitchHeight, 16);
  const std::vector<uint32_t> back = pixels(tab().surfImageBackStitch);
  EXPECT_EQ(back[1], 0xFF0000C8u);  // on the top line, in the thread colour
  EXPECT_EQ(back[size_t(24 * 8 + 12)], 0u);
  EXPECT_EQ(steps(), before + 1);  // one image undo step
}

TEST_F(Commit, ALostPreviewComesBackFromItsBuffer) {
  capture(2, 2, {0xFF010203u, 0xFF040506u});
  cap().surfImageCapturePreviewMainStitch.reset();
  cap().surfImageCapturePreviewBackStitch.reset();
  image_capture_rebuild_surfaces_using_preview_surfaces(records());
  EXPECT_EQ(pixels(tab().surfImageMainStitch), (std::vector<uint32_t>{0xFF010203u, 0xFF040506u, 0xFF010203u, 0xFF040506u}));
  EXPECT_EQ(tab().imageBackStitchWidth, 16);
}

TEST_F(Commit, AGridOver500KeepsOnlyTheFullStitchLayer) {
  capture(501, 20, {0xFF0000FFu});
  image_capture_rebuild_surfaces_using_preview_surfaces(records());
  EXPECT_EQ(tab().imageMainStitchWidth, 501);
  EXPECT_FALSE(rt::surface_exists(tab().surfImagePartialStitch));
  EXPECT_FALSE(rt::surface_exists(tab().surfImageBackStitch));
  EXPECT_EQ(tab().imagePartialStitchWidth, -1);
  EXPECT_EQ(tab().imageBackStitchHeight, -1);
  const ImageUndoEntry& step = tab().listImageCompressedUndoRedo.back();
  EXPECT_EQ(step.part_width, -1);
  EXPECT_EQ(step.back_width, -1);
}

TEST_F(Commit, AGridOfExactly500GetsItsSubLayers) {
  for (const auto& [columns, rows] : {std::pair{500, 1}, std::pair{1, 500}}) {
    capture(columns, rows, {0xFF0000FFu});
    image_capture_rebuild_surfaces_using_preview_surfaces(records());
    EXPECT_EQ(rt::surface_get_width(tab().surfImagePartialStitch), 2 * columns);
    EXPECT_EQ(rt::surface_get_height(tab().surfImagePartialStitch), 2 * rows);
    EXPECT_EQ(rt::surface_get_width(tab().surfImageBackStitch), 8 * columns);
    EXPECT_EQ(tab().listImageCompressedUndoRedo.back().back_height, 8 * rows);
  }
}
