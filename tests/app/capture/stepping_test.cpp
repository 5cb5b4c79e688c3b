// Stepping the capture undo history: which slots are decompressed, what a
// step restores, and a failed decompression that changes nothing.
#include "capture/colour_counts.hpp"
#include "capture/pending.hpp"
#include "capture/ui_router_pending.hpp"
#include "capture/undo_history.hpp"
#include "capture_fixture.hpp"

using namespace tavrin;

namespace {

// The decompression stand-in: records the slots' record count per call and,
// when told, fails every record with the status.
struct DecompressScript {
  // One entry per decompression call, holding the number of records in it. An empty vector
  // therefore means that no decompression was asked for.
  std::vector<uint32_t> counts;
  bool fail = false;
  // Written into each record of a failing call, apart from the -1 that the call itself returns.
  int32_t status = -3;
};
DecompressScript dscript;

// Stands in for compression as well, since both go through one entry point. Compression requests
// pass straight to the real library and are not counted, which lets record() make real frames even
// while decompression is set to fail.
double scripted_decompress(void* request) {
  auto* block = static_cast<uint8_t*>(request);
  uint32_t mode, n;
  std::memcpy(&mode, block + TAVRIN_COMPRESS_REQUEST_MODE, 4);
  std::memcpy(&n, block + TAVRIN_COMPRESS_REQUEST_COUNT, 4);
  if (mode == TAVRIN_COMPRESS_MODE_DECOMPRESS) {
    dscript.counts.push_back(n);
    if (dscript.fail) {
      // The records follow the request header, 48 bytes apart, so record 5 starts 240 bytes after
      // it. Each gets the status, because the caller reports them one by one. The library is not
      // called, so the destinations stay unwritten.
      for (uint32_t i = 0; i < n; ++i)
        std::memcpy(block + TAVRIN_COMPRESS_REQUEST_SIZE + 48 * i + TAVRIN_COMPRESS_RECORD_STATUS, &dscript.status, 4);
      return -1;
    }
  }
  return CompressBuffers(request);
}

}  // namespace

class Stepping : public CaptureTest {
 protected:
  // Picture width and height in pixels, then grid columns and rows.
  static constexpr int W = 6, H = 4, C = 3, R = 2;
  void SetUp() override {
    CaptureTest::SetUp();
    dscript = DecompressScript();
    ext_compress_buffers.bind(&scripted_decompress);
    sizes(W, H, C, R);
  }
  // Sets every live buffer to words of `seed` (slot k gets seed + k) and
  // records a step.
  void record(uint32_t seed, bool mode = false, bool dmc = true) {
    CaptureTab& k = cap();
    // Sizes in slot order. The main preview and the DMC grid take one word per cell, 4 * 3 * 2 =
    // 24 bytes; the back stitch preview takes 8 x 8 words per cell, 1536 bytes; each mask takes
    // one word per picture pixel, 96 bytes.
    const int64_t bytes[6] = {4 * C * R, 256 * C * R, 4 * W * H, 4 * W * H, 4 * W * H, 4 * C * R};
    Owned<rt::Buffer>* live[6] = {&k.buffImageCapturePreviewMainStitch,   &k.buffImageCapturePreviewBackStitch,
                                  &k.buffImageCaptureRedOverlayStitch,    &k.buffImageCaptureYellowOverlayStitch,
                                  &k.buffImageCaptureGreenOverlayStitch,  &k.buffImageCaptureDmcStitches};
    for (int s = 0; s < 6; ++s) {
      // Frees the grid before the step is recorded, so the step's last slot is empty.
      if (s == 5 && !dmc) {
        live[s]->reset();
        continue;
      }
      // A live buffer is overwritten in place, so its handle stays the same over several record()
      // calls; only a missing one is created.
      if (!rt::buffer_exists(*live[s])) *live[s] = buffer(bytes[s]);
      for (int64_t i = 0; i < bytes[s] / 4; ++i) set_word(*live[s], i, seed + uint32_t(s));
    }
    // Set before the step is added, because the step stores the mode along with the buffers.
    k.imageToggleCaptureDmcBackStitchesMode = mode;
    image_capture_add_buffer_to_undo_redo_list(records(), true);
  }
  // Gives 0 for a missing buffer. The seeds are all above zero, so a lost buffer can't pass for a
  // restored one.
  uint32_t first(rt::Buffer b) { return rt::buffer_exists(b) ? word(b, 0) : 0; }
  int index() { return cap().imageCaptureUndoRedoIndex; }
};

TEST_F(Stepping, AtEitherEndOrWithoutStepsNothingHappens) {
  image_capture_undo_redo_changes(records(), control.ui[0], false);
  image_capture_undo_redo_changes(records(), control.ui[0], true);
  EXPECT_EQ(index(), -1);
  record(0x100);
  // With a single step both directions are at an end, so the index stays at 0.
  for (bool forward : {false, true}) {
    image_capture_undo_redo_changes(records(), control.ui[0], forward);
    EXPECT_EQ(index(), 0);
  }
  record(0x200);
  // Redo on the newest step is refused before any work: the live buffers stay, nothing is
  // decompressed and nothing is logged.
  image_capture_undo_redo_changes(records(), control.ui[0], true);
  EXPECT_EQ(index(), 1);
  EXPECT_EQ(first(cap().buffImageCapturePreviewMainStitch), 0x200u);
  EXPECT_TRUE(dscript.counts.empty());
  EXPECT_TRUE(debug.empty());
}

TEST_F(Stepping, UndoAndRedoRestoreEverySlotAndItsSurface) {
  record(0x100);
  record(0x200);
  image_capture_undo_redo_changes(records(), control.ui[0]);  // no argument: back
  EXPECT_EQ(index(), 0);
  ASSERT_EQ(dscript.counts, std::vector<uint32_t>{6});  // all six in one call
  CaptureTab& k = cap();
  const rt::Buffer live[6] = {k.buffImageCapturePreviewMainStitch, k.buffImageCapturePreviewBackStitch,
                              k.buffImageCaptureRedOverlayStitch,  k.buffImageCaptureYellowOverlayStitch,
                              k.buffImageCaptureGreenOverlayStitch, k.buffImageCaptureDmcStitches};
  // Slot s of the first step holds 0x100 + s, so a restored slot that landed in another's place
  // would show.
  for (int s = 0; s < 6; ++s) EXPECT_EQ(first(live[s]), 0x100u + s) << "slot " << s;
  EXPECT_TRUE(same_pixels(k.surfImageCapturePreviewMainStitch, k.buffImageCapturePreviewMainStitch));
  EXPECT_TRUE(same_pixels(k.surfImageCaptureYellowOverlayStitch, k.buffImageCaptureYellowOverlayStitch));
  image_capture_undo_redo_changes(records(), control.ui[0], true);
  EXPECT_EQ(index(), 1);
  // Green is slot 4 of the second step, 0x200 + 4.
  EXPECT_EQ(first(k.buffImageCaptureGreenOverlayStitch), 0x204u);
  EXPECT_TRUE(same_pixels(k.surfImageCaptureGreenOverlayStitch, k.buffImageCaptureGreenOverlayStitch));
}

TEST_F(Stepping, ARestoredSlotsBufferAndSurfaceChangeApartAfterTheStep) {
  record(0x100);
  record(0x200);
  image_capture_undo_redo_changes(records(), control.ui[0], false);
  CaptureTab& k = cap();
  // Edits write a mask buffer through its address and draw a surface on its own.
  set_word(k.buffImageCaptureYellowOverlayStitch, 0, 7);
  EXPECT_EQ(rt::surface_getpixel_ext(k.surfImageCaptureYellowOverlayStitch, 0, 0), 0x103u);
  // The same in the other direction: clearing the green surface must not reach its buffer, which
  // keeps 0x104.
  rt::surface_set_target(k.surfImageCaptureGreenOverlayStitch);
  rt::draw_clear_alpha(rt::c_black, 0);
  rt::surface_reset_target();
  EXPECT_EQ(first(k.buffImageCaptureGreenOverlayStitch), 0x104u);
  // The buffers a step pools take the next steps' decompressions; every
  // surface shows its own slot's step.
  image_capture_undo_redo_changes(records(), control.ui[0], true);
  image_capture_undo_redo_changes(records(), control.ui[0], false);
  const rt::Buffer buffs[3] = {k.buffImageCaptureRedOverlayStitch, k.buffImageCaptureYellowOverlayStitch,
                               k.buffImageCaptureGreenOverlayStitch};
  const rt::Surface surfs[3] = {k.surfImageCaptureRedOverlayStitch, k.surfImageCaptureYellowOverlayStitch,
                                k.surfImageCaptureGreenOverlayStitch};
  for (int i = 0; i < 3; ++i) {
    // Red, yellow and green are slots 2 to 4, so index i expects 0x102 + i, and the earlier hand
    // edits must be gone.
    EXPECT_EQ(first(buffs[i]), 0x102u + i) << i;
    EXPECT_TRUE(same_pixels(surfs[i], buffs[i])) << i;
  }
}

TEST_F(Stepping, EqualFramesLeaveTheSlotAloneAndOnlyChangedSlotsAreDecompressed) {
  record(0x100);
  // Only the yellow mask differs in the second step.
  set_word(cap().buffImageCaptureYellowOverlayStitch, 0, 0xABCDEF);
  image_capture_add_buffer_to_undo_redo_list(records(), true);
  set_word(cap().buffImageCapturePreviewMainStitch, 0, 0x55);  // not in either step
  const rt::Buffer main = cap().buffImageCapturePreviewMainStitch;
  image_capture_undo_redo_changes(records(), control.ui[0], false);
  EXPECT_EQ(dscript.counts, std::vector<uint32_t>{1});
  EXPECT_EQ(cap().buffImageCapturePreviewMainStitch.get(), main);
  // The hand edit survives because the step compares the frames of the two steps, not the live
  // content. Equal frames leave the slot's buffer and its words alone.
  EXPECT_EQ(first(main), 0x55u);
  EXPECT_EQ(first(cap().buffImageCaptureYellowOverlayStitch), 0x103u);
}

TEST_F(Stepping, AStepWithoutASlotFreesTheDmcGridAndClearsAnOverlay) {
  record(0x100, false, false);  // no DMC grid
  cap().buffImageCaptureGreenOverlayStitch.reset();
  record(0x200);  // with one, and the green overlay again
  // Make step 0 hold no green overlay: drop its frame.
  cap().listImageCaptureCompressedUndoRedo[0].buffs[kCaptureSlotGreenOverlay].reset();
  image_capture_undo_redo_changes(records(), control.ui[0], false);
  // The two kinds of empty slot end differently: the DMC buffer is freed, while an overlay keeps a
  // live buffer filled with zeros, and its surface is cleared to match.
  EXPECT_TRUE(cap().buffImageCaptureDmcStitches.is_none());
  const rt::Buffer green = cap().buffImageCaptureGreenOverlayStitch;
  ASSERT_TRUE(rt::buffer_exists(green));
  for (int64_t i = 0; i < W * H; ++i) ASSERT_EQ(word(green, i), 0u);
  EXPECT_TRUE(same_pixels(cap().surfImageCaptureGreenOverlayStitch, green));
}

TEST_F(Stepping, LostSurfacesComeBackAtTheCurrentSizeAndExistingOnesAreNotResized) {
  record(0x100);
  // Equal seeds leave no slot to decompress, so the lost surfaces must be rebuilt from the live
  // buffers alone.
  record(0x100);  // identical steps
  cap().surfImageCaptureRedOverlayStitch.reset();
  cap().surfImageCapturePreviewMainStitch.reset();
  cap().surfImageCapturePreviewBackStitch = rt::surface_create(4, 4);  // not 24 x 16
  image_capture_undo_redo_changes(records(), control.ui[0], false);
  EXPECT_TRUE(dscript.counts.empty());
  EXPECT_TRUE(same_pixels(cap().surfImageCaptureRedOverlayStitch, cap().buffImageCaptureRedOverlayStitch));
  EXPECT_TRUE(same_pixels(cap().surfImageCapturePreviewMainStitch, cap().buffImageCapturePreviewMainStitch));
  // A surface that exists is taken as it is, so the back stitch preview stays 4 wide instead of
  // going back to 24.
  EXPECT_EQ(rt::surface_get_width(cap().surfImageCapturePreviewBackStitch), 4);
}

TEST_F(Stepping, AChangedOverlayTakesAPooledBufferOfItsSizeAndTheOldOneIsPooled) {
  record(0x100);
  record(0x200);
  rt::Buffer spare = buffer(4 * W * H);
  cap().imageCaptureSpareBuffs.give(spare);
  // The plain handle is kept so that the old buffer can be recognised in the pool once the slot
  // holds another.
  const rt::Buffer oldRed = cap().buffImageCaptureRedOverlayStitch;
  image_capture_undo_redo_changes(records(), control.ui[0], false);
  // The newest pooled buffer went to the first pooled slot in slot order.
  EXPECT_EQ(cap().buffImageCaptureRedOverlayStitch.get(), spare);
  EXPECT_EQ(first(spare), 0x102u);
  bool pooled = false;
  for (const auto& b : cap().imageCaptureSpareBuffs.buffs) pooled |= b.get() == oldRed;
  EXPECT_TRUE(pooled);
  // Three overlays change and give up their old buffers, yet the pool keeps to its limit of three.
  EXPECT_LE(cap().imageCaptureSpareBuffs.size(), 3u);
}

TEST_F(Stepping, TheModeAndItsTogglesFollowTheStep) {
  record(0x100, false);
  record(0x200, true);
  // All three toggles are switched off by hand, so the step into the other mode has to switch them
  // on itself.
  tab().imageToggleCaptureDmcStitches = false;
  tab().imageToggleCaptureBlueOverlay = false;
  cap().imageToggleCaptureYellowOverlay = false;
  image_capture_undo_redo_changes(records(), control.ui[0], false);
  EXPECT_FALSE(cap().imageToggleCaptureDmcBackStitchesMode);
  EXPECT_TRUE(tab().imageToggleCaptureDmcStitches);
  EXPECT_TRUE(tab().imageToggleCaptureBlueOverlay);
  EXPECT_TRUE(cap().imageToggleCaptureYellowOverlay);
  // The button state mirrors the mode, 0 for false and 1 for true, and so has to change with the
  // step.
  EXPECT_EQ(control.ui[0].GMS2ButtonState[0][3], 0);
  image_capture_undo_redo_changes(records(), control.ui[0], true);
  EXPECT_TRUE(cap().imageToggleCaptureDmcBackStitchesMode);
  // In this mode the DMC stitches are hidden, the opposite of the step before.
  EXPECT_FALSE(tab().imageToggleCaptureDmcStitches);
  EXPECT_EQ(control.ui[0].GMS2ButtonState[0][3], 1);
  // The same mode again touches no toggle.
  record(0x300, true);
  // Set against what a change into this mode would leave, which is false. It survives because both
  // steps have the same mode, and only a change of mode moves the toggles.
  tab().imageToggleCaptureDmcStitches = true;
  image_capture_undo_redo_changes(records(), control.ui[0], false);
  EXPECT_TRUE(tab().imageToggleCaptureDmcStitches);
}

TEST_F(Stepping, AFailedDecompressionChangesNothing) {
  record(0x100);
  record(0x200);
  rt::Buffer spare = buffer(4 * W * H);
  cap().imageCaptureSpareBuffs.give(spare);
  CaptureTab& k = cap();
  // The handles and the surface below are noted before the failing step, so the checks can tell an
  // untouched slot from one refilled with equal content.
  const rt::Buffer live[6] = {k.buffImageCapturePreviewMainStitch, k.buffImageCapturePreviewBackStitch,
                              k.buffImageCaptureRedOverlayStitch,  k.buffImageCaptureYellowOverlayStitch,
                              k.buffImageCaptureGreenOverlayStitch, k.buffImageCaptureDmcStitches};
  const rt::Surface surf = k.surfImageCaptureRedOverlayStitch;
  const Live before;
  const size_t pooled = cap().imageCaptureSpareBuffs.size();
  dscript.fail = true;
  image_capture_undo_redo_changes(records(), control.ui[0], false);
  // The index moves only after a successful decompression, so it still names the step whose
  // content is live.
  EXPECT_EQ(index(), 1);
  const rt::Buffer after[6] = {k.buffImageCapturePreviewMainStitch, k.buffImageCapturePreviewBackStitch,
                               k.buffImageCaptureRedOverlayStitch,  k.buffImageCaptureYellowOverlayStitch,
                               k.buffImageCaptureGreenOverlayStitch, k.buffImageCaptureDmcStitches};
  for (int s = 0; s < 6; ++s) {
    EXPECT_EQ(after[s], live[s]) << "slot " << s;
    EXPECT_EQ(first(after[s]), 0x200u + s) << "slot " << s;
  }
  EXPECT_EQ(k.surfImageCaptureRedOverlayStitch.get(), surf);
  // The overlays' destinations went to the pool, the others were freed.
  EXPECT_EQ(cap().imageCaptureSpareBuffs.size(), 3u);
  // Only the pool may grow. If the spare alone was pooled before, red takes it, yellow and green
  // need two new buffers, and all three end in the pool: two more buffers in total, matching the
  // pool's growth from 1 to 3.
  EXPECT_EQ(Live().buffers, before.buffers + int64_t(cap().imageCaptureSpareBuffs.size() - pooled));
  ASSERT_EQ(logged("Undo / redo decompress failed. DLL result: -1"), 1);
  // The message has a line for each buffer, counted from 0, so number 5 is the last of the six and
  // shows that the report reaches the end.
  EXPECT_NE(debug.back().find("\nBuffer 5: status -3, Windows error 0"), std::string::npos) << debug.back();
  // Repeating the step repeats the attempt, and then it works.
  dscript.fail = false;
  image_capture_undo_redo_changes(records(), control.ui[0], false);
  EXPECT_EQ(index(), 0);
  EXPECT_EQ(first(cap().buffImageCaptureDmcStitches), 0x105u);
}

TEST_F(Stepping, TheCurrentStepIsDecompressedOnceAndASuccessfulStepEmptiesTheCache) {
  record(0x100);
  record(0x200);
  const auto a = image_capture_get_current_buffers(cap());
  const auto b = image_capture_get_current_buffers(cap());
  // The second read comes from the cache, which is why two reads make one call and return the same
  // handles.
  EXPECT_EQ(dscript.counts.size(), 1u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(first(a[kCaptureSlotYellowOverlay]), 0x203u);
  EXPECT_NE(a[kCaptureSlotYellowOverlay], cap().buffImageCaptureYellowOverlayStitch.get());  // never a live one
  image_capture_undo_redo_changes(records(), control.ui[0], false);
  // The cache was filled from step 1. Had the step back kept it, this would still read 0x203;
  // 0x103 shows that step 0 was decompressed afresh.
  EXPECT_EQ(first(image_capture_get_current_buffers(cap())[kCaptureSlotYellowOverlay]), 0x103u);
}

TEST_F(Stepping, AFailedCurrentStepReadStoresNoCache) {
  record(0x100);
  dscript.fail = true;
  // A failure gives none in all the slots, not a partly filled set.
  for (const rt::Buffer b : image_capture_get_current_buffers(cap())) EXPECT_TRUE(b.is_none());
  // Nothing is stored, so the next read tries again; a stored set of empty handles would hide the
  // step for good.
  EXPECT_FALSE(cap().mapImageCaptureCurrentBuffs);
  dscript.fail = false;
  EXPECT_EQ(first(image_capture_get_current_buffers(cap())[kCaptureSlotMainPreview]), 0x100u);
}

TEST_F(Stepping, SettingTheCacheTakesFiveOrSixBuffers) {
  std::array<rt::Buffer, kCaptureSlots> given{};
  given.fill(rt::Buffer::none());
  // Fills slots 0 to 4 and leaves none in the last, the one for the DMC grid.
  for (int s = 0; s < 5; ++s) given[s] = buffer(8);
  image_capture_set_current_buffers(cap(), given);  // a five-element set: no DMC grid
  // No step has been recorded here, so the answer can only come from the cache. The comparison is
  // by handle: the given buffers themselves come back, not copies.
  EXPECT_EQ(image_capture_get_current_buffers(cap()), given);
  const Live before;
  // The cache already owns these handles. Freeing the old set before storing the new one would
  // leave it with dead buffers, so equal handles have to be kept.
  image_capture_set_current_buffers(cap(), given);  // the same buffers again: kept
  EXPECT_EQ(Live(), before);
  image_capture_clear_current_buffers(cap());
  EXPECT_FALSE(cap().mapImageCaptureCurrentBuffs);
}
