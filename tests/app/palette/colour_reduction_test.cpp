// Colour reduction: the block and records, the result checks, the palette
// list, the stash names, buffers freed on every road, and the real export.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "lib/colour.hpp"
#include "palette/catalogue.hpp"
#include "palette/colour_reduction.hpp"
#include "palette/edit_colors_history.hpp"
#include "palette/palette_apply.hpp"
#include "palette/lookup_tables.hpp"
#include "palette_fixture.hpp"
#include "rt/error.hpp"
#include "runtime/core/temp_dir.hpp"

using namespace tavrin;

namespace {

// One answer row for the fake to write. Nothing checks the label's length, so more than 48 bytes
// would spill over whatever follows the field. The status is only delivered with a long block.
struct FakeRecord {
  double color;
  std::string label;  // up to 48 bytes, written without a NUL when 48 long
  double status;
};

// What the fake GenerateCentroids saw and what it answers.
struct Fake {
  // Copies of the caller's parameter block and stash names. The caller frees its buffers before it
  // returns, so a test can look at these but must not follow the addresses inside the block.
  std::vector<uint8_t> block;
  std::vector<char> stash;
  std::vector<FakeRecord> records;
  double result = 0;
  bool raise = false;
  // Runs during the call with the caller's own block, after the records are written, which lets a
  // test alter the live layer pixels as the real export would.
  std::function<void(void* params)> extra;
} fake;

template <class T>
T at(const std::vector<uint8_t>& b, size_t offset) {
  // Copying the bytes avoids a misaligned read, as a field's offset need not suit its type. T has
  // to be trivially copyable.
  T v;
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

// Stands in for the export: it saves what it was sent, writes the prepared records into the
// caller's record buffer, runs the extra step, and then raises or returns the prepared result.
// That buffer must have room for every prepared record, because the wanted count is not consulted.
double fake_generate(void* params) {
  const auto* p = static_cast<const uint8_t*>(params);
  // Only the marker is read before the size is known. Copying the long size straight away would
  // run past the end of a short block.
  const bool longBlock = at<int32_t>(std::vector<uint8_t>(p, p + 4), 0) == TAVRIN_PALETTE_GENERATE_LONG_MARKER;
  fake.block.assign(p, p + (longBlock ? TAVRIN_PALETTE_GENERATE_LONG_SIZE : TAVRIN_PALETTE_GENERATE_SHORT_SIZE));
  if (longBlock) {
    const auto bytes = at<int32_t>(fake.block, TAVRIN_PALETTE_GENERATE_STASH_BYTES);
    const auto* names = reinterpret_cast<const char*>(at<uint64_t>(fake.block, TAVRIN_PALETTE_GENERATE_STASH_NAMES));
    // With an empty stash the address is null, and the range becomes empty whatever the byte count
    // says.
    fake.stash.assign(names, names + (names ? bytes : 0));
  }
  auto* out = reinterpret_cast<uint8_t*>(at<uint64_t>(fake.block, TAVRIN_PALETTE_GENERATE_RECORDS));
  const size_t size = longBlock ? TAVRIN_PALETTE_RECORD_LONG_SIZE : TAVRIN_PALETTE_RECORD_SHORT_SIZE;
  for (size_t k = 0; k < fake.records.size(); ++k) {
    uint8_t* r = out + k * size;
    std::memcpy(r + TAVRIN_PALETTE_RECORD_COLOR, &fake.records[k].color, 8);
    // No NUL is added, so a label shorter than its field ends correctly only if the caller hands
    // over a zeroed record buffer.
    std::memcpy(r + TAVRIN_PALETTE_RECORD_LABEL, fake.records[k].label.data(), fake.records[k].label.size());
    if (longBlock) std::memcpy(r + TAVRIN_PALETTE_RECORD_STATUS, &fake.records[k].status, 8);
  }
  if (fake.extra) fake.extra(params);
  // Raised last, so the caller is interrupted while its buffers are all in use and already filled.
  if (fake.raise) rt::raise("raised inside the reduction");
  return fake.result;
}

}  // namespace

class ColourReduction : public PaletteTest {
 protected:
  // The fake is a global that outlives each test, so it is reset here; otherwise one test's
  // records, raise flag or extra step would leak into the next.
  void SetUp() override {
    PaletteTest::SetUp();
    fake = Fake{};
    ext_generate_centroids.bind(&fake_generate);
    control.colorPicker.mapMyStash = rt::ds_map_create();
  }
  // Intermediate layers of a 2 x 1 chart: main, quarter and back.
  void intermediate(uint32_t v) {
    // Layer sides are 1, 2 and 8 times the chart's, so 2 x 1 stitches need 2 x 1, 4 x 2 and 16 x 8
    // pixels. The pixel counts 2, 8 and 128 have to follow if the chart size is changed.
    set_sizes(2, 1);
    set_intermediate(0, 2, 1, Pixels(2, v));
    set_intermediate(1, 4, 2, Pixels(8, v));
    set_intermediate(2, 16, 8, Pixels(128, v));
  }
  // Layer entries lie one after another, so entry i starts i entry sizes after the first. The
  // result is useful for comparing with zero only, since the pixels it pointed to may be gone by
  // now.
  uint64_t layer_address(size_t i) {
    return at<uint64_t>(fake.block, TAVRIN_PALETTE_GENERATE_LAYERS + i * TAVRIN_PALETTE_LAYER_SIZE + TAVRIN_PALETTE_LAYER_PIXELS);
  }
  int32_t layer_field(size_t i, size_t field) {
    return at<int32_t>(fake.block, TAVRIN_PALETTE_GENERATE_LAYERS + i * TAVRIN_PALETTE_LAYER_SIZE + field);
  }
};

TEST_F(ColourReduction, ShortBlockWithoutDmc) {
  intermediate(rgba(1, 2, 3));
  tab().surfImageIntermediateStitch[1].reset();  // a missing layer reads as 0 x 0
  fake.result = 1;
  fake.records = {{0x030201, "$010203", 2}};
  image_generate_centroids(control.image[control.projectState.tabIndex], control.colorPicker, 40, false,
                           true);
  // Without Use DMC the block is the 68-byte form, which has no stash or tolerance fields.
  ASSERT_EQ(fake.block.size(), 68u);
  EXPECT_EQ(at<int32_t>(fake.block, TAVRIN_PALETTE_GENERATE_MARKER), -5);
  EXPECT_EQ(at<int32_t>(fake.block, TAVRIN_PALETTE_GENERATE_CENTROID_COUNT), 40);
  EXPECT_EQ(fake.block[TAVRIN_PALETTE_GENERATE_USE_DMC], 0);
  EXPECT_EQ(fake.block[TAVRIN_PALETTE_GENERATE_ALLOW_SUBSTITUTES], 0);  // only with Use DMC
  EXPECT_EQ(fake.block[TAVRIN_PALETTE_GENERATE_RECOLOR], 1);
  EXPECT_EQ(fake.block[TAVRIN_PALETTE_GENERATE_RECOLOR + 1], 0);  // the reserved byte
  const int32_t sizes[3][2] = {{2, 1}, {0, 0}, {16, 8}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(layer_field(i, TAVRIN_PALETTE_LAYER_WIDTH), sizes[i][0]);
    EXPECT_EQ(layer_field(i, TAVRIN_PALETTE_LAYER_HEIGHT), sizes[i][1]);
    // Exactly the missing layer has a null address; the other two must point at pixels.
    EXPECT_EQ(layer_address(i) == 0, i == 1);
  }
  EXPECT_NE(at<uint64_t>(fake.block, TAVRIN_PALETTE_GENERATE_RECORDS), 0u);
  // The fake was given status 2, but a short record has no field for it, so the text stays empty.
  EXPECT_EQ(rows(), (std::vector<Row>{{0x030201, "$010203", ""}}));  // no status without Use DMC
}

TEST_F(ColourReduction, LongBlockWithStashNames) {
  intermediate(rgba(1, 2, 3));
  // The key with a NUL inside needs its length spelled out to survive as seven bytes. In a
  // NUL-separated list it would read as two names, so it must be left out.
  for (const std::string& key : {std::string("310"), std::string("B5200"), std::string("bad\0key", 7),
                                 std::string("ECRU")})
    rt::ds_map_set(control.colorPicker.mapMyStash, key, 1);
  rt::ds_map_set(control.colorPicker.mapMyStash, 42, 1);  // not a thread number text
  fake.result = 3;
  fake.records = {{0, "DMC 310", 1}, {0xFFFFFF, "DMC B5200", 2}, {0x0000FF, "DMC 666", 3}};
  image_generate_centroids(control.image[control.projectState.tabIndex], control.colorPicker, 3, true, false);
  ASSERT_EQ(fake.block.size(), 92u);
  EXPECT_EQ(at<int32_t>(fake.block, TAVRIN_PALETTE_GENERATE_MARKER), -6);
  EXPECT_EQ(fake.block[TAVRIN_PALETTE_GENERATE_USE_DMC], 1);
  EXPECT_EQ(fake.block[TAVRIN_PALETTE_GENERATE_ALLOW_SUBSTITUTES], 0);
  // Five keys went into the map, but the one with the NUL and the numeric 42 are not sent.
  EXPECT_EQ(at<int32_t>(fake.block, TAVRIN_PALETTE_GENERATE_STASH_COUNT), 3);
  // Each name is followed by its own NUL: 4 + 6 + 5 = 15 bytes. When editing the literal, note
  // that a digit from 0 to 7 directly after \0 would become part of the escape.
  const std::string names("310\0B5200\0ECRU\0", 15);
  EXPECT_EQ(at<int32_t>(fake.block, TAVRIN_PALETTE_GENERATE_STASH_BYTES), 15);
  EXPECT_EQ(std::string(fake.stash.begin(), fake.stash.end()), names);
  EXPECT_EQ(at<double>(fake.block, TAVRIN_PALETTE_GENERATE_TOLERANCE), 10.0);
  EXPECT_EQ(rows(), (std::vector<Row>{{0, "DMC 310", "in stash"},
                                      {0xFFFFFF, "DMC B5200", "not in stash"},
                                      {0x0000FF, "DMC 666", "sub from stash"}}));

  // Same stash and threads, with only the last argument changed, so the flag in the block is seen
  // to follow it once Use DMC is on.
  image_generate_centroids(control.image[control.projectState.tabIndex], control.colorPicker, 3, true, true);
  EXPECT_EQ(fake.block[TAVRIN_PALETTE_GENERATE_ALLOW_SUBSTITUTES], 1);
}

TEST_F(ColourReduction, EmptyStash) {
  intermediate(rgba(1, 2, 3));
  // Use DMC still selects the long block when there is nothing in the stash; the names are then a
  // null address with zero count and zero bytes, not a pointer to an empty buffer.
  image_generate_centroids(control.image[control.projectState.tabIndex], control.colorPicker, 5, true, true);
  EXPECT_EQ(at<int32_t>(fake.block, TAVRIN_PALETTE_GENERATE_STASH_COUNT), 0);
  EXPECT_EQ(at<int32_t>(fake.block, TAVRIN_PALETTE_GENERATE_STASH_BYTES), 0);
  EXPECT_EQ(at<uint64_t>(fake.block, TAVRIN_PALETTE_GENERATE_STASH_NAMES), 0u);
}

TEST_F(ColourReduction, StatusTexts) {
  struct Case {
    double status;
    const char* text;
  };
  // Fractions are cut off, not rounded: 2.9 counts as 2 and 0.5 as 0. Anything below 1 and NaN
  // give no text, and values from 3 upwards share the last one.
  for (Case k : {Case{-1, ""}, {0, ""}, {0.5, ""}, {1, "in stash"}, {2.9, "not in stash"}, {3, "sub from stash"},
                 {7, "sub from stash"}, {std::nan(""), ""}}) {
    SCOPED_TRACE(k.status);
    EXPECT_STREQ(centroid_status_text(k.status), k.text);
  }
}

TEST_F(ColourReduction, ResultsOutsideTheCountAreFailures) {
  // Two colours are asked for, so only 0, 1 and 2 are acceptable. 3 exceeds the request, 1.5 is
  // not a whole number, and NaN must not slip through a comparison.
  for (double result : {-1.0, -2.0, 3.0, 1.5, std::nan("")}) {
    SCOPED_TRACE(result);
    // The layers are refilled every round, so that each result is tested against known old pixels.
    intermediate(rgba(1, 2, 3));
    fake.result = result;
    fake.records = {{5, "$050000", 0}};
    // The export recolours in place; a refused result keeps the old pixels.
    fake.extra = [](void* params) {
      // 68 bytes is the short block, which fits because these calls leave Use DMC off. The 8 bytes
      // overwritten are the two pixels of the first layer.
      std::vector<uint8_t> b(static_cast<uint8_t*>(params), static_cast<uint8_t*>(params) + 68);
      std::memset(reinterpret_cast<void*>(at<uint64_t>(b, TAVRIN_PALETTE_GENERATE_LAYERS + TAVRIN_PALETTE_LAYER_PIXELS)),
                  0x77, 8);
    };
    debug.clear();
    image_generate_centroids(control.image[control.projectState.tabIndex], control.colorPicker, 2, false,
                             false);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(logged("Failed to generate centroids."));
    // Surface and pixel copy are both checked, since the export's changes must reach neither of
    // them when the result is refused.
    EXPECT_EQ(pixels_of(tab().surfImageIntermediateStitch[0].get()), Pixels(2, rgba(1, 2, 3)));
    EXPECT_EQ(pixels_of(tab().buffImageIntermediateStitch[0].get()), Pixels(2, rgba(1, 2, 3)));
  }
  // The same recolouring with an accepted result reaches the surface.
  fake.result = 0;
  // Zero is a valid result: the recoloured pixels are taken over and the palette is simply empty.
  image_generate_centroids(control.image[control.projectState.tabIndex], control.colorPicker, 2, false,
                           false);
  EXPECT_EQ(pixels_of(tab().surfImageIntermediateStitch[0].get()), Pixels(2, 0x77777777u));
  EXPECT_EQ(pixels_of(tab().buffImageIntermediateStitch[0].get()), Pixels(2, 0x77777777u));
  EXPECT_TRUE(rows().empty());
  // Without pixel copies the layers travel in buffers of their own.
  for (auto& copy : tab().buffImageIntermediateStitch) copy.reset();
  // Counted after the copies are dropped, so releasing them is not mistaken for part of the call.
  // Equal counts afterwards mean that the buffers made for the layers were freed again.
  const LiveCounts before;
  image_generate_centroids(control.image[control.projectState.tabIndex], control.colorPicker, 2, false,
                           false);
  EXPECT_EQ(pixels_of(tab().surfImageIntermediateStitch[0].get()), Pixels(2, 0x77777777u));
  EXPECT_EQ(LiveCounts{}, before);
}

TEST_F(ColourReduction, WantedCountOutOfRangeIsNotSent) {
  intermediate(rgba(1, 2, 3));
  // 1e12 does not fit the block's 32-bit count field, and NaN has no integer value at all, so the
  // count has to be checked before it is converted.
  for (double count : {0.0, -3.0, 1e12, std::nan("")}) {
    SCOPED_TRACE(count);
    fake.block.clear();
    debug.clear();
    // Zero would pass as success, so the logged failure can only come from the count being
    // refused.
    fake.result = 0;
    image_generate_centroids(control.image[control.projectState.tabIndex], control.colorPicker, count, false,
                             false);
    EXPECT_TRUE(logged("Failed to generate centroids."));
  }
}

TEST_F(ColourReduction, LabelsAreReadUpToTheirFieldsEnd) {
  intermediate(rgba(1, 2, 3));
  fake.result = 2;
  // The first label fills all 48 bytes and has no NUL, so reading must stop at the field's width.
  // The second stops at its NUL, and the bytes behind it must not show up in the name.
  fake.records = {{1, std::string(48, 'L'), 0}, {2, std::string("$0\0junk", 7), 0}};
  image_generate_centroids(control.image[control.projectState.tabIndex], control.colorPicker, 2, false,
                           false);
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(rows()[0].name, std::string(48, 'L'));
  EXPECT_EQ(rows()[1].name, "$0");
}

TEST_F(ColourReduction, ASecondCallReplacesTheList) {
  intermediate(rgba(1, 2, 3));
  fake.result = 2;
  fake.records = {{1, "$010000", 0}, {2, "$020000", 0}};
  image_generate_centroids(control.image[control.projectState.tabIndex], control.colorPicker, 2, false,
                           false);
  // Every palette row is a map of its own. Going from two rows to one must lower the count by
  // exactly one, which shows that the replaced rows were destroyed and not just dropped from the
  // list.
  const int64_t maps = rt::ds_map_count();
  fake.result = 1;
  fake.records = {{3, "$030000", 0}};
  image_generate_centroids(control.image[control.projectState.tabIndex], control.colorPicker, 2, false,
                           false);
  EXPECT_EQ(rows(), (std::vector<Row>{{3, "$030000", ""}}));
  EXPECT_EQ(rt::ds_map_count(), maps - 1);
}

TEST_F(ColourReduction, AnErrorMidCallFreesEveryBuffer) {
  intermediate(rgba(1, 2, 3));
  rt::ds_map_set(control.colorPicker.mapMyStash, "310", 1);
  fake.raise = true;
  // Called for its effect, with the result unused: whatever it sets up exists before the snapshot
  // and is not counted as left over from the failed call.
  palette_list(tab());
  const LiveCounts before;
  EXPECT_THROW(image_generate_centroids(control.image[control.projectState.tabIndex], control.colorPicker, 4,
                                        true, true),
               rt::Error);
  EXPECT_EQ(LiveCounts{}, before);
  fake.raise = false;
  // The fake still returns 0, so this call succeeds with no rows and the counts can be compared
  // with the same snapshot.
  image_generate_centroids(control.image[control.projectState.tabIndex], control.colorPicker, 4, false,
                           false);  // and the plain road frees them too
  EXPECT_EQ(LiveCounts{}, before);
}

// The real export on a small picture, with the data files it reads in the
// current folder.
class ColourReductionReal : public ColourReduction {
 protected:
  // The base class binds the fake, so the real export must be bound after it. The data files are
  // written before the folder is changed, because the export looks for them in the current one.
  void SetUp() override {
    ColourReduction::SetUp();
    ext_generate_centroids.bind(&GenerateCentroids);
    // Saved before the assertion, because gtest runs TearDown even when SetUp fails, and going
    // back to an empty path would throw.
    previous = std::filesystem::current_path();
    ASSERT_TRUE(create_lab_lookup_table(dir.path()));
    build_dmc_catalogue(control.catalogue, std::string(TAVRIN_BIN_DIR) + "/" + kSwatchSheetFile);
    write_dmc_data_files(control.catalogue, dir.path());
    std::filesystem::current_path(dir.path());
  }
  // The old folder is restored before the fixture's members are destroyed, since some platforms
  // refuse to delete a folder that is still the current one.
  void TearDown() override {
    std::filesystem::current_path(previous);
    ColourReduction::TearDown();
  }
  TempDir dir;
  std::filesystem::path previous;
};

TEST_F(ColourReductionReal, ReducesToThreadsAndStatuses) {
  // Two nearly equal reds and a blue, reduced to two colours, leave one sensible outcome: the reds
  // merge. The fourth pixel has alpha 0 and must come through unchanged.
  const uint32_t a = rgba(250, 10, 10), b = rgba(245, 12, 14), blue = rgba(10, 10, 240), none = rgba(1, 1, 1, 0);
  set_sizes(2, 2);
  set_intermediate(0, 2, 2, {a, b, blue, none});
  set_intermediate(1, 4, 4, Pixels(16, none));
  set_intermediate(2, 16, 16, Pixels(256, none));

  image_generate_centroids(control.image[control.projectState.tabIndex], control.colorPicker, 2, false,
                           false);
  ASSERT_EQ(rows().size(), 2u);
  for (const Row& r : rows()) EXPECT_EQ(r.name[0], '$');
  const Pixels plain = pixels_of(tab().surfImageIntermediateStitch[0].get());
  EXPECT_EQ(plain[0], plain[1]);  // the two reds share a colour
  EXPECT_NE(plain[0], plain[2]);
  EXPECT_EQ(plain[3], none);

  // The first run recoloured this layer in place, so the original picture is put back before
  // reducing to threads.
  set_intermediate(0, 2, 2, {a, b, blue, none});
  rt::ds_map_set(control.colorPicker.mapMyStash, "820", 1);
  image_generate_centroids(control.image[control.projectState.tabIndex], control.colorPicker, 2, true, false);
  ASSERT_EQ(rows().size(), 2u);
  for (const Row& r : rows()) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.name.rfind("DMC ", 0), 0u);
    // The row's colour must be the exact catalogue number of a thread, since the lookup is by
    // value.
    EXPECT_TRUE(rt::ds_map_exists(control.catalogue.mapAllColorsToInfo, r.color));
    // Substitutes are not allowed in this call, so "sub from stash" would be wrong here.
    EXPECT_TRUE(r.subText == "in stash" || r.subText == "not in stash");
  }
}

// The preview's road end to end: reduce, prune, record; remove a colour,
// re-apply, record; undo and redo between the two results.
TEST_F(ColourReductionReal, ReduceRemoveUndoRedo) {
  const uint32_t none = rgba(0, 0, 0, 0);
  // Four opaque colours, red twice, and one transparent pixel. Although 40 colours are requested,
  // only four rows can be expected.
  const Pixels picture = {rgba(250, 10, 10), rgba(10, 250, 10), rgba(10, 10, 250), rgba(250, 250, 10),
                          rgba(250, 10, 10), none};
  set_sizes(3, 2);
  set_intermediate(0, 3, 2, picture);
  set_intermediate(1, 6, 4, Pixels(24, none));
  set_intermediate(2, 24, 16, Pixels(384, none));
  rt::ds_map_set(control.colorPicker.mapMyStash, "666", 1);
  tab().imageSliderVal = 40;
  tab().imageToggleEditColorsUseDmc = true;

  image_generate_centroids(control.image[control.projectState.tabIndex], control.colorPicker, 40, true,
                           false);
  // Pruned before the step is recorded, so undo brings back exactly the list compared below.
  image_prune_duplicate_centroids(control.image[control.projectState.tabIndex]);
  image_edit_colors_add_to_undo_redo_list(control.image[control.projectState.tabIndex],
                                          control.palette[control.projectState.tabIndex],
                                          control.colorPicker);
  const std::vector<Row> reduced = rows();
  ASSERT_EQ(reduced.size(), 4u);
  for (const Row& r : reduced) EXPECT_TRUE(r.subText == "in stash" || r.subText == "not in stash") << r.name;

  // Kept in a variable because deleting the row discards the only place where this colour is
  // listed.
  const double removed = reduced[0].color;
  palette_list_delete(tab().listCentroids, 0);
  // Deleting a row changes the list alone; this call recolours the layers with the three colours
  // that remain.
  image_execute_centroids(tab(), control.ui, dir.path());
  image_edit_colors_add_to_undo_redo_list(control.image[control.projectState.tabIndex],
                                          control.palette[control.projectState.tabIndex],
                                          control.colorPicker);
  for (uint32_t v : pixels_of(tab().surfImageIntermediateStitch[0].get())) {
    // A transparent pixel's colour bits carry no meaning, so a match there would prove nothing.
    if (v >> 24 == 0) continue;
    EXPECT_NE(v & 0xFFFFFF, static_cast<uint32_t>(removed));
  }
  EXPECT_EQ(rows().size(), 3u);

  image_edit_colors_undo_redo_changes(control.image[control.projectState.tabIndex],
                                      control.palette[control.projectState.tabIndex], false);
  // Undo restores the whole list, including the deleted row, its order and its status texts.
  EXPECT_EQ(rows(), reduced);
  EXPECT_EQ(pal().imageEditColorsUndoRedoIndex, 0);
  image_edit_colors_undo_redo_changes(control.image[control.projectState.tabIndex],
                                      control.palette[control.projectState.tabIndex], true);
  EXPECT_EQ(rows().size(), 3u);
  EXPECT_EQ(pal().imageEditColorsUndoRedoIndex, 1);
}
