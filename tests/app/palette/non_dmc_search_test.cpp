// The non-DMC and transparent pixel searches over the current layer buffers.
#include <tuple>

#include "image/layer_buffers.hpp"
#include "palette/non_dmc_search.hpp"
#include "palette_fixture.hpp"

using namespace tavrin;

namespace {

// kThread is in the small catalogue set up below and kOther is not, so a search can only stop at a
// pixel a case has put there.
const uint32_t kThread = rgba(10, 20, 30), kOther = rgba(254, 0, 0);

}  // namespace

class NonDmcSearch : public PaletteTest {
 protected:
  void SetUp() override {
    PaletteTest::SetUp();
    // A catalogue of two threads: (10, 20, 30) and black.
    rt::Buffer b = rt::buffer_create(6, rt::buffer_fixed, 1);
    // Three bytes per thread in red, green, blue order, with no alpha, so two threads fill the 6
    // bytes.
    for (int v : {10, 20, 30, 0, 0, 0}) rt::buffer_write(b, rt::buffer_u8, v);
    control.catalogue.buffDmcColors = b;
  }
  // Current layers of a w x h chart, all kThread, with the given pixels set.
  void layers(int w, int h, const std::vector<std::tuple<int, int, int, uint32_t>>& set) {
    // The sizes come first: above 500 stitches they set the partial width to -1, which the loop
    // below reads to leave the two finer layers as none.
    set_sizes(w, h);
    const int sizes[3][2] = {{w, h}, {2 * w, 2 * h}, {8 * w, 8 * h}};
    LayerBuffers raw{rt::Buffer::none(), rt::Buffer::none(), rt::Buffer::none()};
    for (int i = 0; i < 3; ++i) {
      if (i > 0 && tab().imagePartialStitchWidth < 0) continue;
      Pixels px(size_t(sizes[i][0]) * sizes[i][1], kThread);
      // Each entry is (layer, x, y, value) with x and y in that layer's own pixels, so layer 2 of
      // a 10 x 5 chart runs to (79, 39).
      for (auto [layer, x, y, v] : set)
        if (layer == i) px[size_t(y) * sizes[i][0] + x] = v;
      raw[i] = buffer_of(px);
    }
    image_set_current_buffers(tab(), raw);
  }
};

TEST_F(NonDmcSearch, FindsTheFirstOffendingStitchByLayer) {
  struct Case {
    const char* what;
    std::vector<std::tuple<int, int, int, uint32_t>> set;
    PixelSearchResult want;
  };
  // A result is (found, x, y) in whole stitches, whichever layer was hit. Quarter pixel (5, 9) is
  // halved to (2, 4), and back pixel (17, 33) is divided by 8 to the same stitch. Layers are
  // searched in order, so full stitch (7, 3) wins over the quarter pixel at (0, 0). Pixels with
  // alpha 128 or 0 are passed over even though their colour is no thread.
  const Case cases[] = {
      {"all threads", {}, {0, -1, -1}},
      {"full (7, 3)", {{0, 7, 3, kOther}, {1, 0, 0, kOther}}, {1, 7, 3}},
      {"quarter (5, 9)", {{1, 5, 9, kOther}, {2, 0, 0, kOther}}, {1, 2, 4}},
      {"back (17, 33)", {{2, 17, 33, kOther}}, {1, 2, 4}},
      {"alpha 128", {{0, 1, 1, rgba(254, 0, 0, 128)}}, {0, -1, -1}},
      {"empty cell", {{0, 1, 1, rgba(254, 0, 0, 0)}}, {0, -1, -1}},
      {"black is a thread", {{0, 1, 1, rgba(0, 0, 0)}}, {0, -1, -1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    layers(10, 5, k.set);
    EXPECT_EQ(image_find_non_dmc_pixels(control.image[control.projectState.tabIndex], control.catalogue),
              k.want);
  }
}

TEST_F(NonDmcSearch, SkipsMissingAndShortLayers) {
  layers(10, 5, {{1, 0, 0, kOther}});
  // A quarter layer shorter than its size says is not searched.
  tab().imagePartialStitchHeight = 11;
  EXPECT_EQ(image_find_non_dmc_pixels(control.image[control.projectState.tabIndex], control.catalogue),
            (PixelSearchResult{0, -1, -1}));

  // Above 500 stitches the chart has only its full-stitch layer.
  layers(501, 2, {{0, 500, 1, kOther}});
  EXPECT_EQ(image_find_non_dmc_pixels(control.image[control.projectState.tabIndex], control.catalogue),
            (PixelSearchResult{1, 500, 1}));
  layers(501, 2, {});
  EXPECT_EQ(image_find_non_dmc_pixels(control.image[control.projectState.tabIndex], control.catalogue),
            (PixelSearchResult{0, -1, -1}));

  // With no current buffers and an empty undo list there is no layer to read, and the search must
  // answer "nothing found".
  image_clear_current_buffers(tab());
  tab().listImageCompressedUndoRedo.clear();
  EXPECT_EQ(image_find_non_dmc_pixels(control.image[control.projectState.tabIndex], control.catalogue),
            (PixelSearchResult{0, -1, -1}));
}

TEST_F(NonDmcSearch, TransparentSearch) {
  // One step below opaque is enough to be reported: the pixel with alpha 254 at (3, 1) is the
  // answer.
  layers(4, 3, {{0, 3, 1, rgba(1, 1, 1, 254)}, {0, 2, 2, rgba(1, 1, 1, 0)}});
  EXPECT_EQ(image_find_transparent_pixels(control.image[control.projectState.tabIndex]),
            (PixelSearchResult{1, 3, 1}));
  layers(4, 3, {{1, 0, 0, rgba(1, 1, 1, 0)}});  // only the full-stitch layer counts
  EXPECT_EQ(image_find_transparent_pixels(control.image[control.projectState.tabIndex]),
            (PixelSearchResult{0, -1, -1}));
}
