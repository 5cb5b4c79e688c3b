// Pruning the palette list to the colours the intermediate layers carry, and
// remapping the layers to the list through the palette file.
#include <cstring>

#include "palette/lookup_tables.hpp"
#include "palette/palette_apply.hpp"
#include "palette_fixture.hpp"
#include "runtime/core/temp_dir.hpp"

using namespace tavrin;

namespace {

int remapCalls = 0, failOnCall = -1;
int32_t sentCount = 0;

// The real remap, failing on call number failOnCall (from 0).
double counting_remap(void* params, const char* folder, void* pixels) {
  std::memcpy(&sentCount, static_cast<uint8_t*>(params) + TAVRIN_PALETTE_EXECUTE_CENTROID_COUNT, 4);
  if (remapCalls++ == failOnCall) return -1;
  return ExecuteCentroidsLab(params, folder, pixels);
}

}  // namespace

class PaletteApply : public PaletteTest {
 protected:
  void SetUp() override {
    PaletteTest::SetUp();
    remapCalls = 0;
    failOnCall = -1;
    ext_execute_centroids_lab.bind(&counting_remap);
  }
  void layers(const Pixels& main, const Pixels& part, const Pixels& back) {
    set_sizes(2, 1);
    set_intermediate(0, 2, 1, main);
    set_intermediate(1, 4, 2, part);
    set_intermediate(2, 16, 8, back);
  }
  TempDir dir;
};

TEST_F(PaletteApply, PruneKeepsColoursThatOccur) {
  const uint32_t red = rgba(255, 0, 0), green = rgba(0, 255, 0), hidden = rgba(0, 0, 255, 0);
  layers({red, hidden}, Pixels(8, rgba(0, 0, 0, 0)), Pixels(128, hidden));
  // The surfaces hold what counts: the green back stitch is drawn after the
  // pixel copy was made.
  Pixels back(128, hidden);
  back[100] = green;
  tab().surfImageIntermediateStitch[2] = surface_of(16, 8, back);
  add_row(0x0000FF, "red");
  add_row(0x00FF00, "green");
  add_row(0xFF0000, "blue, only where nothing is stitched");
  add_row(0x0000FF, "red again");
  add_row(0x123456, "absent");
  image_prune_duplicate_centroids(control.image[control.projectState.tabIndex]);
  std::vector<std::string> names;
  for (const Row& r : rows()) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"red", "green", "red again"}));
  EXPECT_EQ(pixels_of(tab().buffImageIntermediateStitch[2].get()), back);  // copy refreshed

  palette_list_clear(tab().listCentroids);
  image_prune_duplicate_centroids(control.image[control.projectState.tabIndex]);
  EXPECT_TRUE(rows().empty());
}

// Every pixel copy is refreshed, or with the as-is variant none, whether or
// not the scan had to read it; the verdict is the same either way when the
// copies hold the surfaces' pixels.
TEST_F(PaletteApply, PruneRefreshesEveryCopyOrNone) {
  const uint32_t red = rgba(255, 0, 0), green = rgba(0, 255, 0), none = rgba(0, 0, 0, 0);
  struct Case {
    const char* name;
    void (*prune)(tavrin::ImageTab&);
    bool refreshes;
  };
  const Case cases[] = {{"refreshing", image_prune_duplicate_centroids, true},
                        {"as is", image_prune_centroids_to_pixel_copies, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Both colours are on the main layer: nothing past it decides.
    layers({red, green}, Pixels(8, none), Pixels(128, none));
    Pixels back(128, none);
    back[5] = red;
    tab().surfImageIntermediateStitch[2] = surface_of(16, 8, back);
    palette_list_clear(palette_list(tab()));
    add_row(0x0000FF, "red");
    add_row(0x00FF00, "green");
    k.prune(control.image[control.projectState.tabIndex]);
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_EQ(pixels_of(tab().buffImageIntermediateStitch[2].get()), k.refreshes ? back : Pixels(128, none));
  }
}

// A colour found only in the last layer, after the others were found
// earlier, is kept; one the copies lack is dropped even when the surface
// carries it (the as-is variant reads the copies).
TEST_F(PaletteApply, PruneAsIsReadsEveryLayerUntilAllAreFound) {
  const uint32_t red = rgba(255, 0, 0), green = rgba(0, 255, 0), none = rgba(0, 0, 0, 0);
  Pixels back(128, none);
  back[127] = green;
  Pixels part(8, none);
  part[3] = rgba(0, 0, 255, 1);  // alpha 1 counts
  layers({red, none}, part, back);
  tab().surfImageIntermediateStitch[0] = surface_of(2, 1, {red, rgba(0x12, 0x34, 0x56)});
  add_row(0x0000FF, "red");
  add_row(0x00FF00, "green");
  add_row(0xFF0000, "blue");
  add_row(0x563412, "only on the surface");
  add_row(0x0000FF, "red again");
  add_row(0.5, "not a colour");
  image_prune_centroids_to_pixel_copies(control.image[control.projectState.tabIndex]);
  std::vector<std::string> names;
  for (const Row& r : rows()) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"red", "green", "blue", "red again"}));
}

TEST_F(PaletteApply, RemapWritesThePaletteFileAndRecolours) {
  ASSERT_TRUE(create_lab_lookup_table(dir.path()));
  const uint32_t hidden = rgba(7, 8, 9, 0);
  layers({rgba(250, 5, 5), hidden}, Pixels(8, rgba(10, 200, 10, 128)), Pixels(128, hidden));
  add_row(0x0000FF);  // red
  add_row(0x00FF00);  // green
  image_execute_centroids(tab(), control.ui, dir.path());
  const std::string file = TempDir::read(dir / TAVRIN_PALETTE_CENTROID_COLOURS_FILE);
  ASSERT_EQ(file.size(), 16u);
  double v[2];
  std::memcpy(v, file.data(), 16);
  EXPECT_EQ(v[0], 0x0000FF);
  EXPECT_EQ(v[1], 0x00FF00);
  EXPECT_EQ(sentCount, 2);
  EXPECT_EQ(remapCalls, 3);
  EXPECT_EQ(pixels_of(tab().surfImageIntermediateStitch[0].get()), (Pixels{rgba(255, 0, 0), hidden}));
  EXPECT_EQ(pixels_of(tab().surfImageIntermediateStitch[1].get()), Pixels(8, rgba(0, 255, 0, 128)));
  EXPECT_EQ(pixels_of(tab().surfImageIntermediateStitch[2].get()), Pixels(128, hidden));

  // One entry: every stitch takes it.
  palette_list_clear(tab().listCentroids);
  add_row(0x332211);
  layers({rgba(250, 5, 5), hidden}, Pixels(8, rgba(10, 200, 10)), Pixels(128, hidden));
  image_execute_centroids(tab(), control.ui, dir.path());
  EXPECT_EQ(TempDir::read(dir / TAVRIN_PALETTE_CENTROID_COLOURS_FILE).size(), 8u);
  EXPECT_EQ(pixels_of(tab().surfImageIntermediateStitch[0].get()), (Pixels{rgba(0x11, 0x22, 0x33), hidden}));
  EXPECT_EQ(pixels_of(tab().surfImageIntermediateStitch[1].get()), Pixels(8, rgba(0x11, 0x22, 0x33)));
}

TEST_F(PaletteApply, EmptyListChangesNothing) {
  layers({rgba(1, 2, 3), rgba(1, 2, 3)}, Pixels(8, 0), Pixels(128, 0));
  image_execute_centroids(tab(), control.ui, dir.path());
  EXPECT_FALSE(std::filesystem::exists(dir / TAVRIN_PALETTE_CENTROID_COLOURS_FILE));
  EXPECT_EQ(remapCalls, 0);
}

TEST_F(PaletteApply, FailuresShowTheToastAndStop) {
  ASSERT_TRUE(create_lab_lookup_table(dir.path()));
  const Pixels before(8, rgba(10, 200, 10));
  layers({rgba(250, 5, 5), rgba(250, 5, 5)}, before, Pixels(128, rgba(10, 200, 10)));
  add_row(0x0000FF);
  failOnCall = 1;  // the quarter-stitch layer
  image_execute_centroids(tab(), control.ui, dir.path());
  EXPECT_EQ(control.ui.toastMessage, "Failed to simplify color palette");
  EXPECT_EQ(control.ui.toastTimer, 120);
  EXPECT_EQ(remapCalls, 2);
  EXPECT_EQ(pixels_of(tab().surfImageIntermediateStitch[0].get()), Pixels(2, rgba(255, 0, 0)));
  EXPECT_EQ(pixels_of(tab().surfImageIntermediateStitch[1].get()), before);

  // A palette file that cannot be written: no remap at all.
  control.ui.toastMessage.clear();
  remapCalls = 0;
  failOnCall = -1;
  image_execute_centroids(tab(), control.ui, dir / "no such folder/");
  EXPECT_EQ(control.ui.toastMessage, "Failed to simplify color palette");
  EXPECT_EQ(remapCalls, 0);
}
