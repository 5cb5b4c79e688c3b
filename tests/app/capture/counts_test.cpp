// The capture previews' colour counts and the coloured back-stitch query.
#include "capture/colour_counts.hpp"
#include "capture_fixture.hpp"

using namespace tavrin;

namespace {

// Checks the colour totals stored on the tab for the two capture previews, and the query for
// coloured back stitches. The totals are the union, the chart preview and the back-stitch preview,
// followed by a fourth value that stays 0 here. A library failure also stores zeros, so a separate
// flag tells it from a true count of none.
double failing_count(void*) { return -1; }

}  // namespace

class Counts : public CaptureTest {
 protected:
  // A preview of n pixels: colours[i] at pixel i, the rest transparent.
  static rt::Buffer preview(int64_t bytes, const std::vector<uint32_t>& colours) {
    // The buffer starts as zero words, whose alpha of 0 keeps the unset pixels out of the counts.
    rt::Buffer b = buffer(bytes);
    for (size_t i = 0; i < colours.size(); ++i) set_word(b, static_cast<int64_t>(i), colours[i]);
    return b;
  }
  std::array<double, 4> count(rt::Buffer a, rt::Buffer b) {
    image_capture_count_unique_colors(tab(), {a, b, rt::Buffer::none()});
    return tab().imageTotalUniqueColors;
  }
};

TEST_F(Counts, CountsBothPreviewsAndTheirUnion) {
  constexpr uint32_t red = 0xFF0000FF, green = 0xFF00FF00, blue = 0xFFFF0000, faint = 0x80FFFFFF;
  struct Case {
    const char* name;
    int columns, rows;
    int64_t mainBytes;  // of the chart preview buffer; the back-stitch one is 64 times the cells
    std::vector<uint32_t> main, back;
    std::array<double, 4> expected;
  } cases[] = {
      {"no grid", 0, 2, 24, {red}, {green}, {0, 0, 0, 0}},
      {"union counts a shared colour once", 2, 2, 16, {red, green}, {green, blue}, {3, 2, 2, 0}},
      {"alpha below 255 is no colour", 2, 1, 8, {faint, red}, {faint}, {1, 1, 0, 0}},
      // Pixel 2 of a 2 x 1 grid lies past the preview's first n pixels.
      {"only the first n pixels", 2, 1, 64, {red, red, blue}, {}, {1, 1, 0, 0}},
      {"a buffer too small is skipped", 2, 2, 12, {red, green, blue}, {blue}, {1, 0, 1, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    sizes(8, 8, k.columns, k.rows);
    const int64_t cells = int64_t{k.columns} * k.rows;
    // The back-stitch preview has 64 pixels of 4 bytes per cell, hence 256 * cells. The minimum of
    // 4 leaves room for one colour when the grid has no cells.
    Owned<rt::Buffer> main(preview(k.mainBytes, k.main)), back(preview(std::max<int64_t>(4, 256 * cells), k.back));
    EXPECT_EQ(count(main, back), k.expected);
    // Zeros from an empty grid or a skipped buffer are real results, so neither sets the flag or
    // logs a failure.
    EXPECT_FALSE(tab().imageTotalUniqueColorsUnknown);
  }
  EXPECT_EQ(logged("failed to count unique colors"), 0);
}

TEST_F(Counts, ALibraryFailureStoresZerosMarkedUnknown) {
  sizes(8, 8, 2, 2);
  Owned<rt::Buffer> main(preview(16, {0xFF0000FF}));
  // The unary plus turns both lambdas into plain function pointers of one type, which the braced
  // list needs. The first makes the library report -1, the second leaves it unbound.
  for (auto bind : {+[](rt::ExtFunction<decltype(CountUniqueColors)>& f) { f.bind(&failing_count); },
                    +[](rt::ExtFunction<decltype(CountUniqueColors)>& f) { f.bind(nullptr); }}) {
    bind(ext_count_unique_colors);
    // The nines show that a failure overwrites old totals instead of keeping them.
    tab().imageTotalUniqueColors = {9, 9, 9, 9};
    EXPECT_EQ(count(main, rt::Buffer::none()), (std::array<double, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(tab().imageTotalUniqueColorsUnknown);
  }
  EXPECT_EQ(logged("failed to count unique colors"), 2);
}

TEST_F(Counts, TheQueryAsksForAFullyOpaqueGreenPixel) {
  EXPECT_FALSE(image_capture_dmc_back_stitch_state(cap()));     // no green overlay
  cap().buffImageCaptureGreenOverlayStitch = buffer(64, 254);   // every alpha 254
  EXPECT_FALSE(image_capture_dmc_back_stitch_state(cap()));
  // Word 15 is the last of the 64 bytes, so the query must scan the whole overlay to find it.
  set_word(cap().buffImageCaptureGreenOverlayStitch, 15, 0xFF00FF00);
  EXPECT_TRUE(image_capture_dmc_back_stitch_state(cap()));
  // The opaque pixel is still there, but with no library function the query answers false.
  ext_buffer_has_alpha.bind(nullptr);
  EXPECT_FALSE(image_capture_dmc_back_stitch_state(cap()));
}
