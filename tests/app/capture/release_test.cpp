// Releasing a capture: fully, recycling into the spare-buffer pool, twice.
#include "capture/release.hpp"
#include "capture_fixture.hpp"

using namespace tavrin;

// Fills a capture tab with resources, releases it and checks two things: the handles in the
// record, through expect_released(), and the totals of live buffers and surfaces against a
// snapshot taken before fill(). The totals catch a leak that cleared handles alone would hide.
class Release : public CaptureTest {
 protected:
  static constexpr int64_t S = 6 * 4 * 4;  // a 6 x 4 picture
  // A capture in its grid stage: every resource there, one undo step whose
  // DMC slot is empty, a cache and a DMC grid.
  void fill() {
    sizes(6, 4, 3, 2);
    CaptureTab& k = cap();
    k.surfImageCaptureBlackOverlay = rt::surface_create(8, 8);
    tab().surfImageBackgroundStitch = rt::surface_create(8, 8);
    for (auto* s : {&k.surfImageCaptureStitch, &k.surfImageCaptureBlueOverlayStitch, &k.surfImageCaptureRedOverlayStitch,
                    &k.surfImageCaptureYellowOverlayStitch, &k.surfImageCaptureGreenOverlayStitch})
      *s = rt::surface_create(6, 4);
    for (auto* b : seven()) *b = buffer(S);
    // The main preview has one pixel per grid cell, 3 x 2 x 4 = 24 bytes. The back stitch preview
    // has 8 x 8 pixels per cell, hence 24 x 16.
    k.surfImageCapturePreviewMainStitch = rt::surface_create(3, 2);
    k.buffImageCapturePreviewMainStitch = buffer(24);
    k.surfImageCapturePreviewBackStitch = rt::surface_create(24, 16);
    k.buffImageCapturePreviewBackStitch = buffer(24 * 16 * 4);
    k.buffImageCaptureBackStitchSegments = buffer(4 + 96 * 6);
    k.listCaptureLine = rt::ds_list_create();
    rt::ds_list_add(k.listCaptureLine, 1, 2);
    CaptureUndoEntry& e = k.listImageCaptureCompressedUndoRedo.emplace_back();
    for (int s = 0; s < kCaptureSlotDmcStitches; ++s) e.buffs[s] = buffer(30);
    k.imageCaptureUndoRedoIndex = 0;
    k.mapImageCaptureCurrentBuffs = std::make_unique<CaptureCurrentBuffers>();
    // The cache owns a buffer of its own, apart from the undo step's frames, and so it counts
    // separately in the totals.
    k.mapImageCaptureCurrentBuffs->buffs[0] = buffer(24);
    k.buffImageCaptureDmcStitches = buffer(24);
  }
  // Returns the addresses of the owning handles, so that fill() can assign through them and
  // expect_released() can look at the same members afterwards. The order matters to the reader:
  // the last three are the ones that survive in the pool after a recycling release.
  std::vector<Owned<rt::Buffer>*> seven() {
    CaptureTab& k = cap();
    return {&k.buffImageCaptureStitch,          &k.buffImageCaptureBlueOverlayStitch,
            &k.buffImageCaptureRedOverlayStitch, &k.buffImageCaptureYellowOverlayStitch,
            &k.buffImageCaptureGreenOverlayStitch, &k.buffImageCaptureCellIndexXStitch,
            &k.buffImageCaptureCellIndexYStitch};
  }
  void expect_released() {
    // Asks for cleared handles, not merely dead resources: a stale handle left in the record would
    // fail here even if its surface or buffer had been freed.
    CaptureTab& k = cap();
    for (rt::Surface s : {k.surfImageCaptureBlackOverlay.get(), k.surfImageCaptureStitch.get(),
                          k.surfImageCaptureBlueOverlayStitch.get(), k.surfImageCaptureRedOverlayStitch.get(),
                          k.surfImageCaptureYellowOverlayStitch.get(), k.surfImageCaptureGreenOverlayStitch.get(),
                          k.surfImageCapturePreviewMainStitch.get(), k.surfImageCapturePreviewBackStitch.get(),
                          tab().surfImageBackgroundStitch.get()})
      EXPECT_TRUE(s.is_none());
    for (auto* b : seven()) EXPECT_TRUE(b->is_none());
    EXPECT_TRUE(k.buffImageCapturePreviewMainStitch.is_none());
    EXPECT_TRUE(k.buffImageCapturePreviewBackStitch.is_none());
    EXPECT_TRUE(k.buffImageCaptureBackStitchSegments.is_none());
    // The list is emptied but not destroyed. The undo index goes back to -1, its value when there
    // are no steps.
    EXPECT_EQ(rt::ds_list_size(k.listCaptureLine), 0);
    EXPECT_TRUE(k.listImageCaptureCompressedUndoRedo.empty());
    EXPECT_EQ(k.imageCaptureUndoRedoIndex, -1);
    // Left alone: the DMC grid and the cache.
    EXPECT_TRUE(rt::buffer_exists(k.buffImageCaptureDmcStitches));
    EXPECT_NE(k.mapImageCaptureCurrentBuffs, nullptr);
  }
};

TEST_F(Release, FullReleaseTwiceFreesEverythingOnceAndEmptiesThePool) {
  // The snapshot comes before fill(), so whatever the fixture already holds cancels out of the
  // comparisons.
  const Live before;
  fill();
  cap().imageCaptureSpareBuffs.give(buffer(S));  // kept by an earlier recycling release
  // Leaving out the last argument means a full release, the same as the false passed below.
  image_capture_clear_resources(records());
  expect_released();
  EXPECT_EQ(cap().imageCaptureSpareBuffs.size(), 0u);
  // What is left: the DMC grid, the cached buffer and the Trace list.
  EXPECT_EQ(rt::buffer_count(), before.buffers + 2);
  EXPECT_EQ(rt::surface_count(), before.surfaces);
  // The second release meets cleared handles and an empty list. The unchanged count shows that it
  // frees nothing further, above all not the DMC grid or the cached buffer.
  image_capture_clear_resources(records(), false);
  expect_released();
  EXPECT_EQ(rt::buffer_count(), before.buffers + 2);
}

TEST_F(Release, RecyclingKeepsTheLastThreeOfPictureSize) {
  struct Case {
    const char* name;
    int64_t pooledSize;  // a buffer already in the pool; 0 none
  } cases[] = {{"empty pool", 0}, {"pool of another size", 40}, {"pool of the same size", S}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh record replaces the previous case's before the snapshot, so the counts below belong
    // to this case alone.
    control.capture[0] = CaptureTab();
    const Live before;
    fill();
    if (k.pooledSize > 0) cap().imageCaptureSpareBuffs.give(buffer(k.pooledSize));
    // Plain handles noted before the release, because the record's own handles are none afterwards
    // and the pool could no longer be matched to them.
    const rt::Buffer green = cap().buffImageCaptureGreenOverlayStitch, x = cap().buffImageCaptureCellIndexXStitch,
                     y = cap().buffImageCaptureCellIndexYStitch;
    image_capture_clear_resources(records(), true);
    expect_released();
    const SparePool& pool = cap().imageCaptureSpareBuffs;
    // Seven buffers of 96 bytes compete for three places and the last ones released win. A buffer
    // pooled earlier has to make room whether or not its size matches; the total below shows that
    // it was freed and not just forgotten.
    ASSERT_EQ(pool.size(), 3u);
    EXPECT_EQ(pool.buffs[0].get(), green);
    EXPECT_EQ(pool.buffs[1].get(), x);
    EXPECT_EQ(pool.buffs[2].get(), y);
    for (const auto& b : pool.buffs) EXPECT_EQ(rt::buffer_get_size(b), S);
    EXPECT_EQ(rt::buffer_count(), before.buffers + 3 + 2);  // pool, DMC grid, cached buffer
  }
}

TEST_F(Release, ThePoolTakesTheNewestOfASizeAndDropsDeadHandles) {
  SparePool pool;
  const rt::Buffer a = buffer(16), b = buffer(16);
  pool.give(a);
  pool.give(b);
  // Placed at the front, where the oldest entry sits, so the search for a size that isn't there
  // has to pass over it.
  pool.buffs.emplace(pool.buffs.begin(), rt::Buffer(999999));  // a handle whose buffer is gone
  EXPECT_TRUE(pool.take(20).is_none());
  EXPECT_EQ(pool.size(), 2u);  // the dead handle was dropped, the other size stays
  // The newest buffer of the size comes out first, b before a. Taking hands over ownership, which
  // is why the test deletes both itself.
  const rt::Buffer taken = pool.take(16);
  EXPECT_EQ(taken, b);
  EXPECT_EQ(pool.take(16), a);
  EXPECT_EQ(pool.size(), 0u);
  rt::buffer_delete(a);
  rt::buffer_delete(b);
  // Giving none is ignored, so callers may pass a handle that was already cleared.
  pool.give(rt::Buffer::none());
  EXPECT_EQ(pool.size(), 0u);
}

TEST_F(Release, ClosingTheTabFreesTheWholeRecord) {
  const Live before;
  fill();
  cap().imageCaptureSpareBuffs.give(buffer(S));
  // Goes further than clearing the resources: the DMC grid, the cached buffer and the pool are
  // freed too, so the totals come back to the snapshot with nothing to add.
  capture_release_tab(cap());
  tab().surfImageBackgroundStitch.reset();  // the image tab's own
  EXPECT_EQ(Live(), before);
}
