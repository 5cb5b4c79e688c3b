// The image undo history: adding, dropping, undoing and redoing steps, and
// the faults it must survive.
#include <cstring>
#include <functional>
#include <utility>

#include "api/colour.h"
#include "ext/colour.hpp"
#include "image/flip_rotate.hpp"
#include "image/layer_buffers.hpp"
#include "image/tab/previews/working_copies.hpp"
#include "image/tools.hpp"
#include "image/undo_history.hpp"
#include "image_fixture.hpp"
#include "project/image_file.hpp"
#include "shell/open_image_tab.hpp"
#include "shell/openers.hpp"

using namespace tavrin;

namespace {

int compressCallsLeft = -1;  // -1: never fail

double failing_after(void* request) {
  if (compressCallsLeft == 0) return -1;
  if (compressCallsLeft > 0) --compressCallsLeft;
  return CompressBuffers(request);
}

}  // namespace

class UndoHistory : public ImageTabTest {
 protected:
  void SetUp() override {
    ImageTabTest::SetUp();
    compressCallsLeft = -1;
    ext_count_unique_colors.bind(nullptr);  // counts fail and are logged, unless a test binds the library's
  }
  void add() { image_add_buffer_to_undo_redo_list(control.image[control.projectState.tabIndex]); }
  void undo() { image_undo_redo_changes(active_image_records(control), false); }
  void redo() { image_undo_redo_changes(active_image_records(control), true); }
  // Makes the main layer's pixel (0, 0) hold v, as an edit would.
  void edit_main(uint32_t v) {
    rt::Buffer b = rt::buffer_create(int64_t{tab().imageMainStitchWidth} * tab().imageMainStitchHeight * 4,
                                     rt::buffer_fixed, 1);
    rt::buffer_get_surface(b, tab().surfImageMainStitch, 0);
    rt::buffer_poke(b, 0, rt::buffer_u32, v);
    rt::buffer_set_surface(b, tab().surfImageMainStitch, 0);
    rt::buffer_delete(b);
  }
  uint32_t main_00() { return pixel(tab().surfImageMainStitch, 0, 0); }
  static void set_pixel(rt::Surface s, int x, int y, uint32_t v) {
    reinterpret_cast<uint32_t*>(
        rt::surface_pixels(s).data)[static_cast<size_t>(y) * rt::surface_get_width(s) + x] = v;
  }
  rt::Buffer step_frame(size_t step, int layer) {
    return tab().listImageCompressedUndoRedo[step].buffs[static_cast<size_t>(layer)].get();
  }
  static bool same_bytes(rt::Buffer a, rt::Buffer b) {
    return rt::buffer_get_size(a) == rt::buffer_get_size(b) &&
           std::memcmp(rt::buffer_get_address(a), rt::buffer_get_address(b),
                       static_cast<size_t>(rt::buffer_get_size(a))) == 0;
  }
  uint64_t id_at(size_t i) { return tab().listImageCompressedUndoRedo[i].id; }
};

TEST_F(UndoHistory, TwentyStepsThenOneMoreDropsTheOldest) {
  make_layers(6, 4);
  for (int i = 0; i < 20; ++i) {
    edit_main(0xFF000000u + i);
    add();
  }
  ASSERT_EQ(tab().listImageCompressedUndoRedo.size(), 20u);
  EXPECT_EQ(tab().imageUndoRedoIndex, 19);
  const uint64_t second = id_at(1);
  edit_main(0xFF0000AAu);
  add();
  EXPECT_EQ(tab().listImageCompressedUndoRedo.size(), 20u);
  EXPECT_EQ(tab().imageUndoRedoIndex, 19);
  EXPECT_EQ(id_at(0), second);
  EXPECT_EQ(colour_counts(), 21);

  for (int i = 0; i < 25; ++i) undo();
  EXPECT_EQ(tab().imageUndoRedoIndex, 0);
  EXPECT_EQ(main_00(), 0xFF000001u);
  for (int i = 0; i < 25; ++i) redo();
  EXPECT_EQ(tab().imageUndoRedoIndex, 19);
  EXPECT_EQ(main_00(), 0xFF0000AAu);
}

TEST_F(UndoHistory, AddingAfterUndoDropsTheRedoSteps) {
  make_layers(5, 5);
  for (int i = 0; i < 5; ++i) {
    edit_main(0xFF000010u + i);
    add();
  }
  undo();
  undo();
  EXPECT_EQ(main_00(), 0xFF000012u);
  const uint64_t kept = id_at(2);
  edit_main(0xFF0000EEu);
  add();
  ASSERT_EQ(tab().listImageCompressedUndoRedo.size(), 4u);
  EXPECT_EQ(tab().imageUndoRedoIndex, 3);
  EXPECT_EQ(id_at(2), kept);
  redo();  // nothing ahead: rebuilds the last step
  EXPECT_EQ(main_00(), 0xFF0000EEu);
}

TEST_F(UndoHistory, SubLayersExistUpTo500Stitches) {
  struct Case {
    int w, h;
    bool sub;
  };
  for (const Case k : {Case{500, 500, true}, Case{501, 100, false}, Case{100, 501, false}}) {
    control.image[0] = ImageTab();
    make_layers(k.w, k.h);
    add();
    ASSERT_EQ(tab().listImageCompressedUndoRedo.size(), 1u) << k.w << "x" << k.h;
    const ImageUndoEntry& e = tab().listImageCompressedUndoRedo[0];
    EXPECT_EQ(e.buffs[1].is_none(), !k.sub);
    EXPECT_EQ(e.buffs[2].is_none(), !k.sub);
    EXPECT_EQ(e.part_width, k.sub ? 2 * k.w : -1);
    EXPECT_EQ(e.back_height, k.sub ? 8 * k.h : -1);
    EXPECT_EQ(tab().imageBackStitchWidth, k.sub ? 8 * k.w : -1);
  }
}

TEST_F(UndoHistory, LostQuarterSurfaceRecordsNoStitches) {
  make_layers(3, 2);
  tab().surfImagePartialStitch.reset();
  add();
  const LayerBuffers raw = image_get_current_buffers(tab());
  ASSERT_EQ(rt::buffer_get_size(raw[1]), 6 * 4 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(pixel(raw[1], 6, x, y), 0u);
  EXPECT_EQ(pixel(raw[2], 24, 5, 5), pattern(5, 5, 2));
}

TEST_F(UndoHistory, UndoAcrossASizeChangeRefitsAndRemakesTheLayers) {
  make_layers(400, 400);
  add();
  make_layers(600, 600, 3);
  tab().surfImageBackgroundStitch = rt::surface_create(8, 8);
  tab().buffImageBackgroundStitch = rt::buffer_create(8, rt::buffer_fixed, 1);
  tab().imageSetInitialZoomVal = false;
  add();
  EXPECT_EQ(tab().imagePartialStitchWidth, -1);
  undo();
  EXPECT_EQ(tab().imageMainStitchWidth, 400);
  EXPECT_EQ(rt::surface_get_width(tab().surfImageMainStitch), 400);
  EXPECT_EQ(rt::surface_get_width(tab().surfImagePartialStitch), 800);
  EXPECT_EQ(rt::surface_get_height(tab().surfImageBackStitch), 3200);
  EXPECT_EQ(tab().imageBackStitchWidth, 3200);
  EXPECT_TRUE(tab().surfImageBackgroundStitch.is_none() || !rt::surface_exists(tab().surfImageBackgroundStitch));
  EXPECT_FALSE(rt::buffer_exists(tab().buffImageBackgroundStitch));
  // Refit: zoom min(1000 / 1600, 600 / 1600) x 0.8 = 0.3.
  EXPECT_FALSE(tab().imageSetInitialZoomVal);
  EXPECT_DOUBLE_EQ(tab().imageZoomVal, 0.3);
  EXPECT_EQ(pixel(tab().surfImageBackStitch, 100, 7), pattern(100, 7, 2));
}

TEST_F(UndoHistory, BackgroundColourOfTheStepWins) {
  struct Case {
    uint32_t stepColour;
    bool freed;
  };
  for (const Case k : {Case{0x123456, true}, Case{0xFFFFFF, false}}) {
    control.image[0] = ImageTab();
    make_layers(4, 4);
    tab().imageBlendBackgroundColor = rt::Colour(k.stepColour);
    add();
    tab().imageBlendBackgroundColor = rt::Colour(0xFFFFFF);
    tab().surfImageBackgroundStitch = rt::surface_create(4, 4);
    tab().buffImageBackgroundStitch = rt::buffer_create(4, rt::buffer_fixed, 1);
    tab().surfImagePreviewStitch = rt::surface_create(4, 4);
    undo();
    EXPECT_EQ(tab().imageBlendBackgroundColor, rt::Colour(k.stepColour));
    EXPECT_EQ(!rt::surface_exists(tab().surfImageBackgroundStitch), k.freed);
    EXPECT_EQ(!rt::buffer_exists(tab().buffImageBackgroundStitch), k.freed);
    EXPECT_EQ(!rt::surface_exists(tab().surfImagePreviewStitch), k.freed);
  }
}

TEST_F(UndoHistory, StepWithoutSubLayersMovesQuarterAndBackToolsToThePencil) {
  struct Case {
    int layer;
    int pencil;
  };
  for (const Case k : {Case{1, 0}, Case{2, 1}, Case{3, 1}}) {
    control.image[0] = ImageTab();
    make_layers(600, 10);
    add();
    tab().imageToolTypeIndex = kToolEraser;
    tab().imageDrawMainPartialBack = {false, false, false, false};
    tab().imageDrawMainPartialBack[static_cast<size_t>(k.layer)] = true;
    undo();
    EXPECT_EQ(tab().imageToolTypeIndex, k.pencil ? kToolPencil : kToolEraser) << "layer " << k.layer;
  }
}

TEST_F(UndoHistory, EmptyHistoryDoesNothing) {
  make_layers(4, 4);
  tab().imagePrevBackStitchX = tab().imagePrevBackStitchY = 5;
  undo();
  redo();
  EXPECT_EQ(tab().imageUndoRedoIndex, -1);
  EXPECT_EQ(tab().imagePrevBackStitchX, 5);
  EXPECT_EQ(colour_counts(), 0);
}

TEST_F(UndoHistory, FailedFirstAddKeepsTheLayersAsTheCache) {
  make_layers(4, 3);
  ext_compress_buffers.bind(&failing_after);
  compressCallsLeft = 0;
  add();
  EXPECT_TRUE(logged("Compression failed, entry not added"));
  EXPECT_TRUE(tab().listImageCompressedUndoRedo.empty());
  EXPECT_EQ(tab().imageUndoRedoIndex, -1);
  const LayerBuffers raw = image_get_current_buffers(tab());
  ASSERT_FALSE(raw[0].is_none());
  EXPECT_EQ(pixel(raw[0], 4, 3, 2), pattern(3, 2, 0));
  EXPECT_EQ(pixel(raw[2], 32, 31, 23), pattern(31, 23, 2));
}

TEST_F(UndoHistory, FailedAddChangesNothing) {
  make_layers(4, 4);
  for (int i = 0; i < 3; ++i) {
    edit_main(0xFF000020u + i);
    add();
  }
  undo();
  const LayerBuffers cacheBefore = image_get_current_buffers(tab());
  const int colours = colour_counts();
  const LiveCounts before;
  ext_compress_buffers.bind(&failing_after);
  compressCallsLeft = 0;
  edit_main(0xFF0000FFu);
  add();
  EXPECT_EQ(tab().listImageCompressedUndoRedo.size(), 3u);  // the redo step stays
  EXPECT_EQ(tab().imageUndoRedoIndex, 1);
  EXPECT_EQ(image_get_current_buffers(tab()), cacheBefore);
  EXPECT_EQ(colour_counts(), colours);
  EXPECT_EQ(LiveCounts(), before);
}

TEST_F(UndoHistory, LostMainSurfaceIsRebuiltFromTheCacheOrNothingIsAdded) {
  make_layers(4, 4);
  add();
  tab().surfImageMainStitch.reset();
  add();
  EXPECT_EQ(tab().listImageCompressedUndoRedo.size(), 2u);
  EXPECT_EQ(main_00(), pattern(0, 0, 0));

  image_clear_current_buffers(tab());
  tab().listImageCompressedUndoRedo.clear();
  tab().imageUndoRedoIndex = -1;
  tab().surfImageMainStitch.reset();
  debug.clear();
  add();
  EXPECT_TRUE(tab().listImageCompressedUndoRedo.empty());
  EXPECT_EQ(debug, (std::vector<std::string>{"Main layer lost, entry not added"}));
}

TEST_F(UndoHistory, FailedOrDamagedStepKeepsThePreviousLayers) {
  make_layers(4, 4);
  edit_main(0xFF000001u);
  add();
  edit_main(0xFF000002u);
  add();
  const LayerBuffers cacheBefore = image_get_current_buffers(tab());

  ext_compress_buffers.bind(&failing_after);
  compressCallsLeft = 0;
  undo();
  EXPECT_TRUE(logged("image_undo_redo_changes: decompress failed"));
  EXPECT_EQ(tab().imageUndoRedoIndex, 0);
  EXPECT_EQ(main_00(), 0xFF000002u);
  EXPECT_EQ(image_get_current_buffers(tab()), cacheBefore);

  // A step whose recorded size disagrees with its layers is refused.
  ext_compress_buffers.bind(&CompressBuffers);
  tab().listImageCompressedUndoRedo[0].main_width = 5;
  debug.clear();
  undo();
  EXPECT_EQ(debug.size(), 1u);
  EXPECT_EQ(tab().imageMainStitchWidth, 4);
  EXPECT_EQ(main_00(), 0xFF000002u);
}

TEST_F(UndoHistory, UndoClosesFloatingPiecesButKeepsTheClipboardsBuffer) {
  make_layers(4, 4);
  add();
  rt::Buffer copied = rt::buffer_create(16, rt::buffer_fixed, 1);
  rt::Buffer own = rt::buffer_create(16, rt::buffer_fixed, 1);
  tab().buffImageCopied[0] = copied;
  tab().buffImageMagicWandBase = copied;
  tab().buffImageMagicWandOutline = own;
  tab().buffImageSelectMainStitch = rt::buffer_create(16, rt::buffer_fixed, 1);
  tab().imageSelectPrevStartX = 2;
  undo();
  EXPECT_TRUE(rt::buffer_exists(copied));
  EXPECT_FALSE(rt::buffer_exists(own));
  EXPECT_TRUE(tab().buffImageMagicWandBase.is_none());
  EXPECT_TRUE(tab().buffImageSelectMainStitch.is_none());
  // Both commits ran, found nothing left floating and forgot the selection
  // and the region.
  EXPECT_EQ(tab().imageSelectStartX, -1);
  EXPECT_EQ(tab().imageMagicWandTopLeftX, -1);
}

// The cache is refilled in place and undo swaps in spare buffers: whatever
// the moves, it must hold exactly the layers on screen.
TEST_F(UndoHistory, CacheHoldsTheLayersShownAfterEveryMove) {
  auto same_as_surface = [&](int layer, rt::Surface s) {
    const rt::Buffer raw = image_get_current_buffers(tab())[static_cast<size_t>(layer)];
    if (!rt::surface_exists(s)) return raw.is_none();
    rt::Buffer shown = rt::buffer_create(int64_t{rt::surface_get_width(s)} * rt::surface_get_height(s) * 4,
                                         rt::buffer_fixed, 1);
    rt::buffer_get_surface(shown, s, 0);
    const bool same = !raw.is_none() && rt::buffer_get_size(raw) == rt::buffer_get_size(shown) &&
                      std::memcmp(rt::buffer_get_address(raw), rt::buffer_get_address(shown),
                                  static_cast<size_t>(rt::buffer_get_size(shown))) == 0;
    rt::buffer_delete(shown);
    return same;
  };
  // A mostly empty back layer (as after a resample, or with a few lines):
  // single bytes at the edges of the 64 KiB blocks a new cache buffer leaves
  // out while they are zero, the rest clear.
  auto sparse_back = [&](int w, int h) {
    rt::Surface s = tab().surfImageBackStitch.get();
    const rt::SurfacePixels px = rt::surface_pixels(s);
    std::memset(px.data, 0, static_cast<size_t>(px.size_bytes()));
    const int64_t blockPixels = 16384, last = int64_t{8 * w} * 8 * h - 1;
    for (const auto& [at, v] : {std::pair<int64_t, uint32_t>{blockPixels - 1, 0x01000000u}, {3 * blockPixels, 0x1u},
                                {5 * blockPixels + 777, 0xFF102030u}, {last, 0x00010000u}})
      reinterpret_cast<uint32_t*>(px.data)[at] = v;
  };
  enum Move { Add, Undo, Redo };
  struct Case {
    Move move;
    int w, h, seed;  // the layers made before an Add
    bool sparse = false;
  };
  const Case moves[] = {{Add, 6, 4, 0},   {Add, 6, 4, 1}, {Undo, 0, 0, 0},   {Redo, 0, 0, 0}, {Add, 510, 3, 2},
                        {Undo, 0, 0, 0},  {Undo, 0, 0, 0}, {Redo, 0, 0, 0},  {Redo, 0, 0, 0}, {Add, 4, 6, 3},
                        {Undo, 0, 0, 0},  {Add, 6, 4, 4}, {Undo, 0, 0, 0},  {Redo, 0, 0, 0},
                        {Add, 60, 40, 5, true}, {Undo, 0, 0, 0}, {Redo, 0, 0, 0}, {Add, 50, 40, 6, true},
                        {Undo, 0, 0, 0}, {Redo, 0, 0, 0}};
  int i = 0;
  for (const Case& k : moves) {
    if (k.move == Add) {
      make_layers(k.w, k.h, k.seed);
      if (k.sparse) sparse_back(k.w, k.h);
      add();
    } else {
      k.move == Undo ? undo() : redo();
    }
    EXPECT_TRUE(same_as_surface(kLayerMain, tab().surfImageMainStitch)) << "move " << i;
    EXPECT_TRUE(same_as_surface(kLayerPartial, tab().surfImagePartialStitch)) << "move " << i;
    EXPECT_TRUE(same_as_surface(kLayerBack, tab().surfImageBackStitch)) << "move " << i;
    ++i;
  }
}

TEST_F(UndoHistory, CorruptStepLeavesTheLayersAndTheCache) {
  make_layers(4, 4);
  edit_main(0xFF000001u);
  add();
  edit_main(0xFF000002u);
  add();
  undo();
  redo();  // the spare buffers now exist and are written into by the next move
  const LayerBuffers cacheBefore = image_get_current_buffers(tab());
  // The frame's last byte, inside its last chunk's payload or raw bytes.
  const rt::Buffer frame = tab().listImageCompressedUndoRedo[0].buffs[kLayerBack].get();
  const int64_t last = rt::buffer_get_size(frame) - 1;
  rt::buffer_poke(frame, last, rt::buffer_u8, 0xFF ^ static_cast<int>(rt::as_number(rt::buffer_peek(frame, last, rt::buffer_u8))));
  debug.clear();
  undo();
  EXPECT_TRUE(logged("image_undo_redo_changes: decompress failed"));
  EXPECT_EQ(main_00(), 0xFF000002u);
  EXPECT_EQ(image_get_current_buffers(tab()), cacheBefore);
  EXPECT_EQ(pixel(cacheBefore[kLayerMain], 4, 0, 0), 0xFF000002u);
  EXPECT_EQ(pixel(tab().surfImageBackStitch, 31, 31), pattern(31, 31, 2));
}

// A step keeps the frames of the layers that did not change; whichever layers
// an edit touches, undo and redo must still show each step's own pixels, on
// surfaces drawn over since as well.
TEST_F(UndoHistory, StepsThatShareLayersStillRestoreEachOwnPixels) {
  struct Case {
    const char* name;
    int layer;  // the layer edited between the two steps
    int x, y;
  };
  for (const Case k : {Case{"main", kLayerMain, 1, 2}, Case{"quarter", kLayerPartial, 7, 5},
                       Case{"back", kLayerBack, 30, 20}}) {
    control.image[0] = ImageTab();
    make_layers(4, 3);
    add();
    Owned<rt::Surface>* surfaces[3] = {&tab().surfImageMainStitch, &tab().surfImagePartialStitch,
                                       &tab().surfImageBackStitch};
    const rt::Surface edited = surfaces[k.layer]->get();
    const uint32_t before = pixel(edited, k.x, k.y);
    set_pixel(edited, k.x, k.y, 0xFF0A0B0Cu);
    add();
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(same_bytes(step_frame(0, i), step_frame(1, i)), i != k.layer) << k.name << " layer " << i;

    undo();
    EXPECT_EQ(pixel(edited, k.x, k.y), before) << k.name;
    redo();
    EXPECT_EQ(pixel(edited, k.x, k.y), 0xFF0A0B0Cu) << k.name;
    // Drawn over, then back to the same step: every layer is the step's again.
    for (Owned<rt::Surface>* s : surfaces) set_pixel(s->get(), 0, 0, 0xFF777777u);
    redo();
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(pixel(surfaces[i]->get(), 0, 0), pattern(0, 0, i)) << k.name << " layer " << i;
  }
}

// Layers that became the cache without being a step (a tab opened from a
// file, say) are not mistaken for the current step's.
TEST_F(UndoHistory, ReplacedCacheIsRecordedAfresh) {
  make_layers(4, 3);
  add();
  make_layers(4, 3, 5);
  LayerBuffers other{};
  const rt::Surface surfaces[3] = {tab().surfImageMainStitch, tab().surfImagePartialStitch,
                                   tab().surfImageBackStitch};
  for (size_t i = 0; i < 3; ++i) {
    other[i] = rt::buffer_create(
        int64_t{rt::surface_get_width(surfaces[i])} * rt::surface_get_height(surfaces[i]) * 4,
        rt::buffer_fixed, 1);
    rt::buffer_get_surface(other[i], surfaces[i], 0);
  }
  image_set_current_buffers(tab(), other);
  add();
  undo();
  redo();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pixel(surfaces[i], 1, 1), pattern(1, 1, 5 + i)) << "layer " << i;
}

// With the library's count bound: a step that changes no layer keeps the
// totals, one that changes any layer (or follows a count of other pixels)
// counts again.
TEST_F(UndoHistory, ColourTotalsFollowTheLayers) {
  ext_count_unique_colors.bind(&CountUniqueColors);
  make_layers(4, 3);
  add();
  const std::array<double, 4> first = tab().imageTotalUniqueColors;
  add();
  EXPECT_EQ(tab().imageTotalUniqueColors, first);
  // The back layer's colours are all distinct; a clear pixel is not counted.
  set_pixel(tab().surfImageBackStitch, 3, 3, 0);
  add();
  EXPECT_EQ(tab().imageTotalUniqueColors[3], first[3] - 1);
  tab().imageTotalUniqueColors = {1, 1, 1, 1};  // a preview's count
  add();
  EXPECT_EQ(tab().imageTotalUniqueColors[3], first[3] - 1);
  undo();
  EXPECT_EQ(tab().imageTotalUniqueColors[3], first[3] - 1);  // the same layers
  undo();
  EXPECT_EQ(tab().imageTotalUniqueColors, first);
}

// A step keeps the totals counted from its layers: a move back to it gives
// them without counting again, whatever the tab's totals were meanwhile.
TEST_F(UndoHistory, MovesToACountedStepTakeItsTotals) {
  static int counts = 0;
  counts = 0;
  ext_count_unique_colors.bind(+[](void* block) {
    ++counts;
    return CountUniqueColors(block);
  });
  make_layers(4, 3);
  add();
  const std::array<double, 4> first = tab().imageTotalUniqueColors;
  set_pixel(tab().surfImageBackStitch, 3, 3, 0);
  add();
  const std::array<double, 4> second = tab().imageTotalUniqueColors;
  ASSERT_EQ(counts, 2);
  ASSERT_NE(first, second);
  undo();
  EXPECT_EQ(tab().imageTotalUniqueColors, first);
  tab().imageTotalUniqueColors = {1, 1, 1, 1};  // a preview's count
  redo();
  EXPECT_EQ(tab().imageTotalUniqueColors, second);
  undo();
  EXPECT_EQ(tab().imageTotalUniqueColors, first);
  EXPECT_EQ(counts, 2);
}

// A layer's new frame is first given room near its last frame's size: one
// that stops compressing (flat, then noise) must still be recorded, quietly.
TEST_F(UndoHistory, LayerThatStopsCompressingIsStillRecorded) {
  make_layers(200, 100);
  auto* px = reinterpret_cast<uint32_t*>(rt::surface_pixels(tab().surfImageMainStitch).data);
  std::fill_n(px, 200 * 100, 0xFF102030u);
  add();
  uint32_t state = 12345;
  for (int i = 0; i < 200 * 100; ++i) px[i] = 0xFF000000u | ((state = state * 1103515245u + 12345u) >> 8);
  const uint32_t noisy = px[0];
  debug.clear();
  add();
  for (const std::string& line : debug)
    EXPECT_EQ(line.find("CompressBuffers failed"), std::string::npos) << line;
  EXPECT_GT(rt::buffer_get_size(step_frame(1, kLayerMain)), 200 * 100 * 4);  // stored raw
  undo();
  EXPECT_EQ(main_00(), 0xFF102030u);
  redo();
  EXPECT_EQ(main_00(), noisy);
}

// A layer that changed in a few chunks gets its last frame with those chunks
// compressed again, and a move decodes only the chunks in which two frames
// differ: the frames must be byte for byte those of a whole compression, and
// every move must show each step's own pixels. The layers of 200 x 100
// stitches take 1, 2 and 20 chunks (the last one short).
TEST_F(UndoHistory, ChunkPatchedStepsMatchWholeCompressionAndRestoreExactly) {
  using Edit = std::function<void(uint32_t* main, uint32_t* quarter, uint32_t* back)>;
  constexpr int kW = 200, kH = 100, kBackW = 8 * kW, kBackPixels = kBackW * 8 * kH;
  constexpr int kChunkPixels = TAVRIN_COMPRESS_CHUNK_BYTES / 4;
  uint32_t noise = 99;
  const struct {
    const char* name;
    Edit edit;
  } edits[] = {
      {"one back pixel", [](uint32_t*, uint32_t*, uint32_t* b) { b[7 * kChunkPixels + 5] = 0xFF010203u; }},
      {"first and last back chunks",
       [](uint32_t*, uint32_t*, uint32_t* b) {
         b[0] = 0xFF0000FFu;
         b[kBackPixels - 1] = 0xFF00FF00u;
       }},
      {"every quarter chunk",
       [](uint32_t*, uint32_t* q, uint32_t*) {
         for (int i = 0; i < 4 * kW * kH; i += 1000) q[i] = 0xFFABCDEFu;
       }},
      {"a back chunk cleared to a fill", [](uint32_t*, uint32_t*, uint32_t* b) { std::fill_n(b + 3 * kChunkPixels, kChunkPixels, 0u); }},
      {"a back chunk of noise, stored raw",
       [&noise](uint32_t*, uint32_t*, uint32_t* b) {
         for (int i = 0; i < kChunkPixels; ++i) b[11 * kChunkPixels + i] = (noise = noise * 1103515245u + 12345u);
       }},
      {"all three layers",
       [](uint32_t* m, uint32_t* q, uint32_t* b) {
         m[kW * kH / 2] ^= 0x00FFFFFFu;
         q[17] ^= 0x00FFFFFFu;
         b[19 * kChunkPixels + 3] ^= 0x00FFFFFFu;
       }},
      {"nothing", [](uint32_t*, uint32_t*, uint32_t*) {}},
  };
  make_layers(kW, kH);
  add();
  const std::array<rt::Surface, 3> surfaces{tab().surfImageMainStitch, tab().surfImagePartialStitch,
                                            tab().surfImageBackStitch};
  auto pixels = [&](size_t i) { return reinterpret_cast<uint32_t*>(rt::surface_pixels(surfaces[i]).data); };
  auto layer_bytes_of = [&](size_t i) {
    return int64_t{rt::surface_get_width(surfaces[i])} * rt::surface_get_height(surfaces[i]) * 4;
  };
  auto snapshot = [&] {
    std::array<std::vector<uint32_t>, 3> s;
    for (size_t i = 0; i < 3; ++i) s[i].assign(pixels(i), pixels(i) + layer_bytes_of(i) / 4);
    return s;
  };
  auto shows = [&](const std::array<std::vector<uint32_t>, 3>& s) {
    const LayerBuffers cache = image_get_current_buffers(tab());
    for (size_t i = 0; i < 3; ++i) {
      const auto n = static_cast<size_t>(layer_bytes_of(i));
      if (std::memcmp(pixels(i), s[i].data(), n) != 0 || std::memcmp(rt::buffer_get_address(cache[i]), s[i].data(), n) != 0)
        return false;
    }
    return true;
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    const auto before = snapshot();
    e.edit(pixels(0), pixels(1), pixels(2));
    const auto after = snapshot();
    add();
    const size_t step = tab().listImageCompressedUndoRedo.size() - 1;
    std::array<LayerPixels, 3> whole;
    for (size_t i = 0; i < 3; ++i) whole[i] = {pixels(i), layer_bytes_of(i)};
    const auto expected = image_compress_layer_pixels(whole);
    ASSERT_TRUE(expected.has_value());
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(same_bytes(step_frame(step, static_cast<int>(i)), (*expected)[i])) << "layer " << i;
      rt::buffer_delete((*expected)[i]);
    }
    undo();
    EXPECT_TRUE(shows(before));
    redo();
    EXPECT_TRUE(shows(after));
  }
}

// A tab opened from a picture or a project file records its layers as its
// first step without compressing them. Steps of another size (a turn) take
// the opened buffers whole, steps of the same size (a flip, an edit)
// compress them; either way every move back gives the opened layers byte
// for byte, every move forward the later ones, and the opened step's layers
// never change with the cache after it (an edit made there, then undone).
TEST_F(UndoHistory, OpenedLayersComeBackExactlyAfterEveryKindOfStep) {
  using Layers = std::array<std::vector<uint8_t>, 3>;
  auto shown = [&] {
    Layers out;
    const rt::Surface s[3] = {tab().surfImageMainStitch, tab().surfImagePartialStitch, tab().surfImageBackStitch};
    for (size_t i = 0; i < 3; ++i)
      if (rt::surface_exists(s[i])) {
        const rt::SurfacePixels px = rt::surface_pixels(s[i]);
        out[i].assign(px.data, px.data + px.size_bytes());
      }
    return out;
  };
  auto cached = [&] {
    Layers out;
    const LayerBuffers b = image_get_current_buffers(tab());
    for (size_t i = 0; i < 3; ++i)
      if (!b[i].is_none()) {
        const auto* at = static_cast<const uint8_t*>(rt::buffer_get_address(b[i]));
        out[i].assign(at, at + rt::buffer_get_size(b[i]));
      }
    return out;
  };
  auto patterned = [](int w, int h, int seed) {
    const rt::Buffer b = rt::buffer_create(layer_bytes(w, h), rt::buffer_fixed, 1);
    auto* px = static_cast<uint32_t*>(rt::buffer_get_address(b));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = pattern(x, y, seed);
    return b;
  };
  auto open = [&](int w, int h, bool projectFile) {
    if (!projectFile) return image_import_file_from_pixels(control, patterned(w, h, 0), w, h);
    ImageFileContents c;
    c.meta.mainWidth = w;
    c.meta.mainHeight = h;
    c.buff_main_stitch = patterned(w, h, 0);
    c.buff_partial_stitch = patterned(2 * w, 2 * h, 1);
    c.buff_back_stitch = patterned(8 * w, 8 * h, 2);
    image_import_file_from_tavr(control, std::move(c));
    return true;
  };
  auto turn = [&] {
    image_rotate(tab(), control.project[control.projectState.tabIndex],
                 control.exports[control.projectState.tabIndex], false);
  };
  auto flip = [&] { image_flip(tab(), false); };
  auto edit = [&] {
    edit_main(0xFF123456);
    add();
  };
  struct Case {
    const char* name;
    int w, h;
    bool projectFile;
    std::function<void()> step;
  };
  const Case cases[] = {
      {"picture with sub-layers, turned", 40, 25, false, turn},
      {"project file with stitched sub-layers, turned", 40, 25, true, turn},
      {"project file, flipped", 40, 25, true, flip},
      {"picture without sub-layers, turned", 600, 300, false, turn},
      {"picture without sub-layers, flipped", 600, 300, false, flip},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(open(k.w, k.h, k.projectFile));
    ASSERT_TRUE(image_step_frames_pending(tab()));
    // The surfaces are made from the cache as the tab's first frame does.
    restore_lost_layers(tab(), image_get_current_buffers(tab()));
    const Layers opened = cached();
    ASSERT_EQ(shown(), opened);
    ASSERT_FALSE(opened[0].empty());
    EXPECT_EQ(opened[1].empty(), k.w > kMaxSubLayerStitches);
    k.step();
    const Layers after = shown();
    ASSERT_NE(after, opened);
    ASSERT_EQ(tab().listImageCompressedUndoRedo.size(), 2u);
    for (int round = 0; round < 2; ++round) {
      undo();
      EXPECT_EQ(shown(), opened) << "undo, round " << round;
      EXPECT_EQ(cached(), opened) << "undo, round " << round;
      redo();
      EXPECT_EQ(shown(), after) << "redo, round " << round;
      EXPECT_EQ(cached(), after) << "redo, round " << round;
    }
    // Back at the opened layers, the same step again replaces the redo step.
    undo();
    k.step();
    EXPECT_EQ(shown(), after);
    EXPECT_EQ(tab().listImageCompressedUndoRedo.size(), 2u);
    // An edit in place at the opened layers, undone, leaves them as opened.
    undo();
    edit();
    EXPECT_NE(shown(), opened);
    undo();
    EXPECT_EQ(shown(), opened);
    EXPECT_EQ(cached(), opened);
  }
}
