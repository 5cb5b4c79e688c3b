// The capture undo history: adding steps, abandoned steps, the cache and the
// pool.
#include "capture/undo_history.hpp"
#include "capture/pending.hpp"
#include "capture_fixture.hpp"
#include "image/layer_buffers.hpp"

#include <array>
#include <bit>

using namespace tavrin;

namespace {

// What each compression call was sent, and how the stand-in answers.
struct CompressScript {
  // A call is logged before its answer is chosen, so the outer size counts failed and retried
  // calls too. The outer index is the call and the inner one the record's place in the request.
  std::vector<std::vector<uint64_t>> capacities;  // per call, per record
  std::vector<const void*> sources;               // every record's source, in order
  int tooSmallCalls = 0;  // calls answered "too small" with the frame size
  bool answer = false;    // answer every record with `status` instead
  int32_t status = 0;
  uint32_t error = 0;
};
CompressScript script;

// The bytes are copied out because a field inside a raw byte block need not be aligned for a
// 64-bit read.
uint64_t u64_at(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Logs the request, then takes one of three paths: a scripted status and error with no
// compression, a forced "too small", or the real compressor. Records are 48 bytes apart after the
// request header, so record 2 starts 96 bytes past it.
double scripted_compress(void* request) {
  auto* block = static_cast<uint8_t*>(request);
  uint32_t n;
  std::memcpy(&n, block + TAVRIN_COMPRESS_REQUEST_COUNT, 4);
  std::vector<uint64_t> caps;
  for (uint32_t i = 0; i < n; ++i) {
    // Copied out here because the "too small" path below overwrites this same field in the
    // request.
    caps.push_back(u64_at(block + TAVRIN_COMPRESS_REQUEST_SIZE + 48 * i + TAVRIN_COMPRESS_RECORD_CAPACITY));
    script.sources.push_back(reinterpret_cast<const void*>(
        u64_at(block + TAVRIN_COMPRESS_REQUEST_SIZE + 48 * i + TAVRIN_COMPRESS_RECORD_SOURCE)));
  }
  script.capacities.push_back(caps);
  if (script.answer) {
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t* r = block + TAVRIN_COMPRESS_REQUEST_SIZE + 48 * i;
      std::memcpy(r + TAVRIN_COMPRESS_RECORD_STATUS, &script.status, 4);
      std::memcpy(r + TAVRIN_COMPRESS_RECORD_ERROR, &script.error, 4);
    }
    return -1;
  }
  // A capacity of one byte makes the real compressor find the room too small, so the size the
  // retry reads comes from it and not from a number made up here.
  if (script.tooSmallCalls > 0) {
    --script.tooSmallCalls;
    const uint64_t one = 1;
    for (uint32_t i = 0; i < n; ++i)
      std::memcpy(block + TAVRIN_COMPRESS_REQUEST_SIZE + 48 * i + TAVRIN_COMPRESS_RECORD_CAPACITY, &one, 8);
  }
  return CompressBuffers(request);
}

}  // namespace

class UndoHistory : public CaptureTest {
 protected:
  // The script is a file-wide object that outlives a test, so without the reset the logged calls
  // and a leftover answer would carry over into the next one.
  void SetUp() override {
    CaptureTest::SetUp();
    script = CompressScript();
    ext_compress_buffers.bind(&scripted_compress);
  }
  // A grid-stage capture of w x h pixels and a 3 x 2 grid, every live layer
  // there, the chart preview filled with `seed`.
  void live(int w = 6, int h = 4, uint32_t seed = 0xFF0000FF) {
    sizes(w, h, 3, 2);
    CaptureTab& k = cap();
    k.surfImageCapturePreviewMainStitch = surface(3, 2, seed);
    // Not filled from the surface here: a step that reads the preview back has to bring the seed
    // colour in itself. The size is 3 x 2 cells of 4 bytes, 24 in all.
    k.buffImageCapturePreviewMainStitch = buffer(24);
    // The back-stitch preview has 8 pixels to a cell each way, so 3 x 2 cells make 24 x 16 pixels
    // and 1536 bytes.
    k.surfImageCapturePreviewBackStitch = rt::surface_create(24, 16);
    k.buffImageCapturePreviewBackStitch = buffer(24 * 16 * 4);
    for (auto* s : {&k.surfImageCaptureRedOverlayStitch, &k.surfImageCaptureYellowOverlayStitch,
                    &k.surfImageCaptureGreenOverlayStitch})
      *s = rt::surface_create(w, h);
    for (auto* b : {&k.buffImageCaptureRedOverlayStitch, &k.buffImageCaptureYellowOverlayStitch,
                    &k.buffImageCaptureGreenOverlayStitch})
      *b = buffer(int64_t{w} * h * 4);
  }
  void add() { image_capture_add_buffer_to_undo_redo_list(records()); }
  size_t steps() { return cap().listImageCaptureCompressedUndoRedo.size(); }
  // The uncompressed size a step's frame of the slot names.
  uint64_t frame_size(size_t step, int slot) {
    const rt::Buffer b = cap().listImageCaptureCompressedUndoRedo[step].buffs[slot];
    // Read from the frame's own header, so the raw size can be checked without decompressing.
    return u64_at(static_cast<const uint8_t*>(rt::buffer_get_address(b)) + TAVRIN_COMPRESS_FRAME_UNCOMPRESSED);
  }
};

TEST_F(UndoHistory, AStepHoldsEachSlotAsOneExactFrame) {
  live();
  cap().imageToggleCaptureDmcBackStitchesMode = true;
  // The thread grid is the optional sixth slot. With this buffer there the request carries six
  // records; without it, five.
  cap().buffImageCaptureDmcStitches = buffer(24, 0xFF);
  add();
  ASSERT_EQ(steps(), 1u);
  EXPECT_EQ(cap().imageCaptureUndoRedoIndex, 0);
  const CaptureUndoEntry& e = cap().listImageCaptureCompressedUndoRedo[0];
  EXPECT_TRUE(e.dmc_back_stitches_mode);
  // In slot order: the chart preview, the back-stitch preview (1536 bytes), three overlays of 6 x
  // 4 x 4 = 96 bytes, and the thread grid.
  const uint64_t raw[] = {24, 24 * 16 * 4, 96, 96, 96, 24};
  for (int s = 0; s < kCaptureSlots; ++s) {
    EXPECT_EQ(frame_size(0, s), raw[s]) << s;
    EXPECT_EQ(std::memcmp(rt::buffer_get_address(e.buffs[s]), TAVRIN_COMPRESS_FRAME_MAGIC, 4), 0);
  }
  // All the slots travel in a single request, so one logged call holds six records.
  ASSERT_EQ(script.capacities.size(), 1u);
  EXPECT_EQ(script.capacities[0].size(), 6u);
  // The chart preview was read back from its surface and counted.
  EXPECT_EQ(word(cap().buffImageCapturePreviewMainStitch, 5), 0xFF0000FFu);
  EXPECT_EQ(tab().imageTotalUniqueColors[1], 1);
}

TEST_F(UndoHistory, WithoutADmcGridFiveRecordsGo) {
  live();
  add();
  ASSERT_EQ(script.capacities.size(), 1u);
  EXPECT_EQ(script.capacities[0].size(), 5u);
  EXPECT_TRUE(cap().listImageCaptureCompressedUndoRedo[0].buffs[kCaptureSlotDmcStitches].is_none());
}

TEST_F(UndoHistory, CapacityIsGuessedFromRawSizesThenFromThePreviousStep) {
  // The overlays must be this large for the guess to show: 80000 / 16 + 65536 = 70536 stays under
  // the ceiling of 80024. At the default 6 x 4 the ceiling of 120 would hide it.
  live(200, 100);  // overlays of 80000 bytes
  add();
  add();
  ASSERT_EQ(script.capacities.size(), 2u);
  // For 24 raw bytes the guess would be over 65536, so the ceiling of 48 decides.
  EXPECT_EQ(script.capacities[0][0], 24u + 24);               // never above raw + 24
  EXPECT_EQ(script.capacities[0][2], 80000u / 16 + 65536);    // the raw guess
  const int64_t first = rt::buffer_get_size(cap().listImageCaptureCompressedUndoRedo[0].buffs[2]);
  // Twice the previous frame plus 65536, under the same ceiling, which takes over once that frame
  // exceeds 7244 bytes.
  EXPECT_EQ(script.capacities[1][2], static_cast<uint64_t>(std::min<int64_t>(2 * first + 65536, 80024)));
}

TEST_F(UndoHistory, TheRedoTailGoesAndTheHistoryKeepsTwenty) {
  live();
  // Counted after the layers exist, so the later differences are the history's own buffers: five a
  // step, as there is no thread grid.
  const Live start;
  for (int i = 0; i < 5; ++i) add();
  // Steps 3 and 4 now lie ahead of the index. The next add drops them and appends after step 2,
  // which leaves four steps and the index at 3.
  cap().imageCaptureUndoRedoIndex = 2;  // two steps back
  add();
  EXPECT_EQ(steps(), 4u);
  EXPECT_EQ(cap().imageCaptureUndoRedoIndex, 3);
  EXPECT_EQ(rt::buffer_count(), start.buffers + 4 * 5);  // the cut steps' buffers are gone
  // Four steps and 17 more make 21, one over the limit. The oldest goes with its five buffers, and
  // the index ends on the last step, 19.
  for (int i = 0; i < 17; ++i) add();
  EXPECT_EQ(steps(), 20u);
  EXPECT_EQ(cap().imageCaptureUndoRedoIndex, 19);
  EXPECT_EQ(rt::buffer_count(), start.buffers + 20 * 5);
}

// The limit counts the first call as well: two "too small" answers still succeed on the third
// call, while a third such answer abandons the step without a log line.
TEST_F(UndoHistory, TooSmallIsRetriedAtTheFrameSizeAtMostThreeTimes) {
  struct Case {
    const char* name;
    int tooSmallCalls;
    size_t calls, steps;
  } cases[] = {{"once", 1, 2, 1}, {"twice", 2, 3, 1}, {"three times", 3, 3, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    control.capture[0] = CaptureTab();
    live();
    // SetUp runs once for the whole test, so each case clears the log itself; otherwise the call
    // counts would add up across cases.
    script = CompressScript();
    script.tooSmallCalls = k.tooSmallCalls;
    const Live before;
    add();
    EXPECT_EQ(script.capacities.size(), k.calls);
    EXPECT_EQ(steps(), k.steps);
    if (k.steps == 1) {
      // The retry asks for exactly the frame the first call named.
      const int64_t frame = rt::buffer_get_size(cap().listImageCaptureCompressedUndoRedo[0].buffs[1]);
      // Call 1, record 1 is the back-stitch preview on the retry. The stored buffer is trimmed to
      // its frame, so its size equals the capacity asked for.
      EXPECT_EQ(script.capacities[1][1], static_cast<uint64_t>(frame));
    } else {
      EXPECT_EQ(rt::buffer_count(), before.buffers);
    }
  }
  EXPECT_EQ(logged("Add: compression failed."), 0);
}

TEST_F(UndoHistory, AnAbandonedStepChangesNothingButTheCache) {
  struct Case {
    const char* name;
    bool bound;
    int32_t status;
    const char* line;
  } cases[] = {
      {"status 0", true, 0, "Add: compression failed.\nBuffer 0: status 0, Windows error 7"},
      {"failure", true, -4, "Add: compression failed.\nBuffer 0: status -4, Windows error 7"},
      {"unbound", false, 0, "Add: compression failed.\nBuffer 0: status 0, Windows error 0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    control.capture[0] = CaptureTab();
    live();
    add();
    add();
    // With a step left to redo, a failed add that cut the redo tail too early would show as one
    // step instead of two.
    cap().imageCaptureUndoRedoIndex = 0;  // one step to redo
    cap().mapImageCaptureCurrentBuffs = std::make_unique<CaptureCurrentBuffers>();
    cap().mapImageCaptureCurrentBuffs->buffs[0] = buffer(24);
    // Taken with the cached buffer already made, which is why the count afterwards is lower by
    // one.
    const Live before;
    script.answer = true;
    script.status = k.status;
    script.error = 7;
    // With nothing bound the script is not reached, so the log shows error 0 although the script
    // holds 7.
    if (!k.bound) ext_compress_buffers.bind(nullptr);
    debug.clear();
    add();
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(cap().imageCaptureUndoRedoIndex, 0);
    EXPECT_EQ(cap().mapImageCaptureCurrentBuffs, nullptr);
    EXPECT_EQ(rt::buffer_count(), before.buffers - 1);  // only the cached buffer went
    ASSERT_EQ(logged("Add: compression failed."), 1);
    EXPECT_EQ(debug.back().substr(0, std::string(k.line).size()), k.line);
    // The next case needs two successful adds before its own failure, so the binding and the
    // normal answers are restored here.
    ext_compress_buffers.bind(&scripted_compress);
    script.answer = false;
  }
}

TEST_F(UndoHistory, MissingLayersAreMadeFromTheirSurfacesAndExistingOnesKept) {
  live();
  // Three layers in three states: red has a surface but no buffer, green has both with different
  // content, and yellow has lost its surface. For green the buffer must win, unlike the chart
  // preview, which is read back from its surface.
  cap().buffImageCaptureRedOverlayStitch.reset();
  cap().surfImageCaptureRedOverlayStitch = surface(6, 4, 0xFF0000FF);
  set_word(cap().buffImageCaptureGreenOverlayStitch, 0, 0xFF00FF00);  // differs from its blank surface
  cap().surfImageCaptureYellowOverlayStitch.reset();                 // lost
  add();
  ASSERT_EQ(steps(), 1u);
  EXPECT_EQ(word(cap().buffImageCaptureRedOverlayStitch, 3), 0xFF0000FFu);
  EXPECT_EQ(word(cap().buffImageCaptureGreenOverlayStitch, 0), 0xFF00FF00u);
  EXPECT_TRUE(rt::surface_exists(cap().surfImageCaptureYellowOverlayStitch));
}

TEST_F(UndoHistory, TheCacheKeepsLiveBuffersAndFreesItsOwn) {
  live();
  auto cache = std::make_unique<CaptureCurrentBuffers>();
  // Cache and tab hold the same handle here, so dropping the cache must not delete it; the yellow
  // buffer below belongs to the cache alone and must go.
  cache->buffs[kCaptureSlotRedOverlay] = cap().buffImageCaptureRedOverlayStitch;  // the live one
  const rt::Buffer own = buffer(96);
  cache->buffs[kCaptureSlotYellowOverlay] = own;
  cap().mapImageCaptureCurrentBuffs = std::move(cache);
  add();
  EXPECT_TRUE(rt::buffer_exists(cap().buffImageCaptureRedOverlayStitch));
  EXPECT_FALSE(rt::buffer_exists(own));
  EXPECT_EQ(cap().mapImageCaptureCurrentBuffs, nullptr);
}

TEST_F(UndoHistory, EmptyingTheCachePoolsItsOverlays) {
  sizes(6, 4, 3, 2);
  image_capture_clear_current_buffers(cap());  // no cache: nothing
  EXPECT_EQ(cap().imageCaptureSpareBuffs.size(), 0u);

  // At 40 bytes it does not fit the present 6 x 4 rectangle, whose overlays take 96. It must leave
  // the pool, so three buffers remain and red comes first.
  cap().imageCaptureSpareBuffs.give(buffer(40));  // from an earlier rectangle
  auto cache = std::make_unique<CaptureCurrentBuffers>();
  const rt::Buffer preview = buffer(24), red = buffer(96), yellow = buffer(96), green = buffer(96), dmc = buffer(24);
  cache->buffs = {preview, buffer(1536), red, yellow, green, dmc};
  // Sharing the handle with the tab is what spares this buffer; the chart preview, held by the
  // cache alone, is deleted and not pooled.
  cap().buffImageCaptureDmcStitches = dmc;  // the live grid stays
  cap().mapImageCaptureCurrentBuffs = std::move(cache);
  image_capture_clear_current_buffers(cap());
  EXPECT_EQ(cap().mapImageCaptureCurrentBuffs, nullptr);
  EXPECT_FALSE(rt::buffer_exists(preview));
  EXPECT_TRUE(rt::buffer_exists(dmc));
  ASSERT_EQ(cap().imageCaptureSpareBuffs.size(), 3u);
  EXPECT_EQ(cap().imageCaptureSpareBuffs.buffs[0].get(), red);

  // The pool holds three, oldest first. A fourth of the right size pushes out red and takes the
  // last place.
  const rt::Buffer fourth = buffer(96);
  cap().imageCaptureSpareBuffs.give(fourth);
  EXPECT_FALSE(rt::buffer_exists(red));
  ASSERT_EQ(cap().imageCaptureSpareBuffs.size(), 3u);
  EXPECT_EQ(cap().imageCaptureSpareBuffs.buffs[2].get(), fourth);
}

TEST_F(UndoHistory, AGridOutsideTheWizardsRangeAddsNothing) {
  live();
  const Live before;
  // One value on each side of the accepted range. The layers are otherwise complete, so the column
  // count alone causes the refusal, and no buffer may be left behind.
  for (double columns : {0.0, 501.0}) {
    tab().imageCaptureGridCellValue[0] = columns;
    add();
  }
  EXPECT_EQ(steps(), 0u);
  EXPECT_EQ(Live(), before);
}

// A slot is compressed when the caller names it, when it is marked unrecorded, when its buffer was
// replaced or when the current step has no frame for it. Previews not supplied by the caller are
// added, and without a current step all slots go. The rest keep the earlier frames.
TEST_F(UndoHistory, OnlyChangedSlotsAreCompressedAndOthersKeepTheirFrames) {
  constexpr uint32_t main = 1u << kCaptureSlotMainPreview, back = 1u << kCaptureSlotBackPreview,
                     red = 1u << kCaptureSlotRedOverlay, yellow = 1u << kCaptureSlotYellowOverlay,
                     green = 1u << kCaptureSlotGreenOverlay, dmc = 1u << kCaptureSlotDmcStitches;
  struct Case {
    const char* name;
    bool previewsFromCaller;
    uint32_t changed;
    // Runs after the first step and after the content edits, to set up the state the second step
    // meets.
    void (*before)(CaptureTab&);
    uint32_t compressed;
  } cases[] = {
      {"the cells' slots", true, main | red | dmc, nullptr, main | red | dmc},
      {"nothing: no call", true, 0, nullptr, 0},
      {"previews read back", false, 0, nullptr, main | back},
      {"the mask edited without a step", true, green, [](CaptureTab& k) { k.imageCaptureUnrecordedSlots = yellow; },
       yellow | green},
      {"a replaced buffer", true, 0, [](CaptureTab& k) { k.buffImageCaptureRedOverlayStitch = buffer(96, 0x31); }, red},
      {"no current step", true, 0, [](CaptureTab& k) { k.imageCaptureUndoRedoIndex = -1; }, kAllCaptureSlots},
      {"a slot without a frame", true, 0,
       [](CaptureTab& k) { k.listImageCaptureCompressedUndoRedo[0].buffs[kCaptureSlotGreenOverlay].reset(); }, green},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    control.capture[0] = CaptureTab();
    live();
    cap().buffImageCaptureDmcStitches = buffer(24, 0x42);
    set_word(cap().buffImageCaptureYellowOverlayStitch, 3, 0xFF1EEBFF);
    add();
    // Content changed in every slot the step is told of.
    for (rt::Buffer b : {cap().buffImageCapturePreviewMainStitch.get(), cap().buffImageCaptureRedOverlayStitch.get(),
                         cap().buffImageCaptureYellowOverlayStitch.get(), cap().buffImageCaptureDmcStitches.get()})
      set_word(b, 1, 0xFF123456);
    if (k.before) k.before(cap());
    // Drops the first step's sources, so that what is matched below belongs to the second step.
    script.sources.clear();
    image_capture_add_buffer_to_undo_redo_list(records(), k.previewsFromCaller, k.changed);
    // An index of -1 puts the first step in the redo tail, so it is cut and the new step stands
    // alone.
    ASSERT_EQ(steps(), k.name == std::string("no current step") ? 1u : 2u);
    // Fetched after the add, since a case may have replaced a buffer. The order is that of the
    // slots, so an index doubles as a bit number.
    const std::array<rt::Buffer, kCaptureSlots> now = {
        cap().buffImageCapturePreviewMainStitch, cap().buffImageCapturePreviewBackStitch,
        cap().buffImageCaptureRedOverlayStitch,  cap().buffImageCaptureYellowOverlayStitch,
        cap().buffImageCaptureGreenOverlayStitch, cap().buffImageCaptureDmcStitches};
    uint32_t sent = 0;
    for (const void* a : script.sources)
      for (int s = 0; s < kCaptureSlots; ++s)
        if (a == rt::buffer_get_address(now[size_t(s)])) sent |= 1u << s;
    EXPECT_EQ(sent, k.compressed);
    // The mask would hide a slot sent twice or a source that matches no live buffer; the count
    // reveals both.
    EXPECT_EQ(script.sources.size(), size_t(std::popcount(k.compressed)));
    // A compressed slot holds the live content; a kept one the step before's,
    // which is the live content only where nothing was written (back, green).
    const CaptureUndoEntry& e = cap().listImageCaptureCompressedUndoRedo.back();
    std::vector<rt::Buffer> frames;
    for (const auto& f : e.buffs) frames.push_back(f);
    const auto raw = image_decompress_compress_buffers(frames, false);
    ASSERT_TRUE(raw);
    for (int s = 0; s < kCaptureSlots; ++s) {
      SCOPED_TRACE(s);
      const int64_t bytes = rt::buffer_get_size(now[size_t(s)]);
      const bool same = std::memcmp(rt::buffer_get_address((*raw)[size_t(s)]), rt::buffer_get_address(now[size_t(s)]),
                                    size_t(bytes)) == 0;
      // When only main, red and the thread grid are named, yellow was also written but not
      // reported, so its kept frame must differ from the live buffer.
      EXPECT_EQ(same, (k.compressed & (1u << s)) != 0 || s == kCaptureSlotBackPreview || s == kCaptureSlotGreenOverlay);
    }
    // The decompressed buffers are plain handles owned by the test, so they are deleted by hand in
    // each case.
    for (rt::Buffer b : *raw) rt::buffer_delete(b);
  }
}
