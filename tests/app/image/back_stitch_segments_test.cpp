// The image's back-stitch segments, through a stand-in for the extraction,
// and the end of a back-stitch run.
#include <cstring>
#include <vector>

#include "api/backstitch.h"
#include "ext/backstitch.hpp"
#include "image/back_stitch_segments.hpp"
#include "image_fixture.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"

using namespace tavrin;

namespace {

// What the stand-in extraction finds; -1 fails as an unbound export does.
double found = 0;
// fake_extract stores the limit and width it was given here. A value of -1 means that no call
// arrived, which is why SetUp puts both back before each test.
int32_t lastMax = -1, lastW = -1;

struct CircleBlast : rt::Instance {
  static constexpr const char* object_name = "o_circleBlast";
};


// Reads the block at its api offsets and answers as the library would.
double fake_extract(void* block) {
  // The block is raw bytes with fields at fixed offsets, so each one goes through memcpy and no
  // struct layout or alignment is assumed.
  auto* p = static_cast<uint8_t*>(block);
  int32_t w, maxSegments;
  uint64_t out;
  std::memcpy(&w, p + TAVRIN_BS_EXTRACT_WIDTH, 4);
  std::memcpy(&maxSegments, p + TAVRIN_BS_EXTRACT_MAX_SEGMENTS, 4);
  std::memcpy(&out, p + TAVRIN_BS_EXTRACT_SEGMENTS, 8);
  // The arguments are recorded before the failure exit below, so the "failed" case can still prove
  // that the call was made with the right size.
  lastMax = maxSegments;
  lastW = w;
  if (found < 0) return -1;
  // The count in the block is clamped to the room given, while the return value stays the full
  // number found. With found = 300000 and room for 262144, the block says 262144 and the return
  // says 300000, which lets the caller report 37856 dropped.
  const auto count = static_cast<int32_t>(std::min<double>(found, maxSegments));
  std::memcpy(p + TAVRIN_BS_EXTRACT_SEGMENT_COUNT, &count, 4);
  // Writes through the 64-bit address carried in the block, and only when a segment is reported,
  // so a zero count never touches the output.
  if (count > 0) reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(out))[TAVRIN_BS_SEGMENT_COLOUR] = 0x7F;
  return found;
}

}  // namespace

class BackStitchSegments : public ImageTabTest {
 protected:
  // found, lastMax and lastW are globals that outlive a test, so they are reset here along with
  // the binding. Tests that need the real library or no library rebind after this.
  void SetUp() override {
    ImageTabTest::SetUp();
    found = 0;
    lastMax = lastW = -1;
    ext_extract_back_stitch_segments.bind(&fake_extract);
  }
  void TearDown() override {
    ext_extract_back_stitch_segments.bind(nullptr);
    ImageTabTest::TearDown();
  }
};

// The lattice has a point every 4 pixels, both ends included: 8 x 8 gives 3 x 3 points, doubled to
// 18, and 80 x 8 gives 21 x 3, doubled to 126. 4000 x 4000 would need 2 x 1001 x 1001 = 2004002
// and hits the cap.
TEST(BackStitchCapacity, TwiceTheLatticePointsAtMost262144) {
  EXPECT_EQ(back_stitch_segment_capacity(8, 8), 18);
  EXPECT_EQ(back_stitch_segment_capacity(80, 8), 2 * 21 * 3);
  EXPECT_EQ(back_stitch_segment_capacity(4000, 4000), 262144);
}

TEST_F(BackStitchSegments, ExtractionOutcomes) {
  struct Case {
    const char* name;
    double found;
    bool list;
    double count;
    std::vector<std::string> debug;
  };
  const Case cases[] = {
      {"no ink", 0, true, 0, {}},
      {"some", 5, true, 5, {}},
      {"list full", 300000, true, 262144, {"ExtractBackStitchSegments: list full, 37856 segment(s) dropped."}},
      {"failed", -1, false, 0, {"ExtractBackStitchSegments failed; see Tavrin_ExtractBackStitch.log."}},
  };
  // One pixel drawn in the far corner: a layer with ink goes to the library.
  rt::Surface big = rt::surface_create(4000, 4000);
  rt::surface_set_target(big);
  rt::draw_point_colour(3999, 3999, rt::Colour{0x0000FFu});
  rt::surface_reset_target();
  for (const Case& k : cases) {
    // The whole log is compared below, so messages from the previous case must go first.
    debug.clear();
    found = k.found;
    // Taken before the extraction and compared after the list is released, so anything else the
    // call leaves alive fails the case.
    const LiveCounts before;
    image_extract_back_stitch_segments(tab(), big);
    EXPECT_EQ(lastMax, 262144) << k.name;
    EXPECT_EQ(lastW, 4000) << k.name;
    EXPECT_EQ(rt::buffer_exists(tab().buffImageCapturePreviewSegments), k.list) << k.name;
    EXPECT_EQ(tab().imageCapturePreviewSegmentCount, k.count) << k.name;
    EXPECT_EQ(debug, k.debug) << k.name;
    if (k.list) {
      // The buffer keeps its full capacity of 20-byte records whatever the count is, even when
      // nothing was found.
      EXPECT_EQ(rt::buffer_get_size(tab().buffImageCapturePreviewSegments), 262144 * 20) << k.name;
      // The list has to go before the live counts are compared, or the buffer the tab rightly
      // holds would show up as a difference.
      tab().buffImageCapturePreviewSegments.reset();
    }
    EXPECT_EQ(LiveCounts(), before) << k.name;
  }
  rt::surface_free(big);
}

// A layer with nothing drawn gives an empty list with the usual room without
// the library; a picture under 8 pixels a side still goes to the library
// (which refuses it). The real library finds nothing in blank pixels either.
TEST_F(BackStitchSegments, BlankLayerListsNothingWithoutTheLibrary) {
  struct Case {
    const char* name;
    int w, h;
    bool called;
  };
  const Case cases[] = {{"blank", 4000, 4000, false}, {"blank 8 x 8", 8, 8, false}, {"under 8 high", 8, 7, true}};
  for (const Case& k : cases) {
    found = 3;
    lastMax = -1;
    rt::Surface s = rt::surface_create(k.w, k.h);
    image_extract_back_stitch_segments(tab(), s);
    EXPECT_EQ(lastMax != -1, k.called) << k.name;
    ASSERT_TRUE(rt::buffer_exists(tab().buffImageCapturePreviewSegments)) << k.name;
    EXPECT_EQ(tab().imageCapturePreviewSegmentCount, k.called ? 3 : 0) << k.name;
    EXPECT_EQ(rt::buffer_get_size(tab().buffImageCapturePreviewSegments),
              int64_t{back_stitch_segment_capacity(k.w, k.h)} * 20)
        << k.name;
    tab().buffImageCapturePreviewSegments.reset();
    rt::surface_free(s);
  }

  ext_extract_back_stitch_segments.bind(&ExtractBackStitchSegments);
  const std::vector<uint8_t> blank(64 * 48 * 4, 0);
  std::vector<uint8_t> out(static_cast<size_t>(back_stitch_segment_capacity(64, 48)) * 20);
  // Starts at -1 so that the 0 expected below proves the count was written and not just left
  // alone.
  int32_t count = -1;
  EXPECT_EQ(ext::extract_back_stitch_segments(64, 48, back_stitch_segment_capacity(64, 48), blank.data(), out.data(),
                                              count),
            0);
  EXPECT_EQ(count, 0);
}

TEST_F(BackStitchSegments, UnboundExportFailsTheExtraction) {
  ext_extract_back_stitch_segments.bind(nullptr);
  rt::Surface s = rt::surface_create(8, 8);
  rt::surface_set_target(s);
  // The pixel matters: a blank 8 x 8 layer would get an empty list without reaching the export,
  // and the failure would not show.
  rt::draw_point_colour(3, 3, rt::Colour{0x0000FFu});
  rt::surface_reset_target();
  image_extract_back_stitch_segments(tab(), s);
  EXPECT_TRUE(tab().buffImageCapturePreviewSegments.is_none());
  EXPECT_EQ(debug, (std::vector<std::string>{"ExtractBackStitchSegments failed; see Tavrin_ExtractBackStitch.log."}));
  rt::surface_free(s);
}

TEST_F(BackStitchSegments, RealLibraryFindsADrawnStitch) {
  ext_extract_back_stitch_segments.bind(&ExtractBackStitchSegments);
  // One horizontal back stitch along the lattice line y = 4 of a 2 x 1 stitch
  // picture, from node 0 to node 4.
  rt::Buffer px = rt::buffer_create(16 * 8 * 4, rt::buffer_fixed, 1);
  // Colours all 16 pixels of row 3, the row just above the line y = 4; its bytes run from offset
  // 192 to 255.
  for (int x = 0; x < 16; ++x) rt::buffer_poke(px, (3 * 16 + x) * 4, rt::buffer_u32, 0xFF0000FFu);
  rt::Surface s = rt::surface_create(16, 8);
  rt::buffer_set_surface(px, s, 0);
  image_extract_back_stitch_segments(tab(), s);
  // Only a lower bound, so the test does not depend on how many segments the library makes of the
  // line.
  EXPECT_GE(tab().imageCapturePreviewSegmentCount, 1);
  EXPECT_TRUE(rt::buffer_exists(tab().buffImageCapturePreviewSegments));
  rt::buffer_delete(px);
  rt::surface_free(s);
}

TEST_F(BackStitchSegments, MissingSurfaceDropsTheList) {
  // A one-record list is put in place first, so the checks below show that an old list is dropped
  // and not merely that none was made.
  tab().buffImageCapturePreviewSegments = rt::buffer_create(20, rt::buffer_fixed, 1);
  tab().imageCapturePreviewSegmentCount = 1;
  image_extract_back_stitch_segments(tab(), rt::Surface::none());
  EXPECT_TRUE(tab().buffImageCapturePreviewSegments.is_none());
  EXPECT_EQ(tab().imageCapturePreviewSegmentCount, 0);
  EXPECT_EQ(lastMax, -1);  // no call
}

TEST_F(BackStitchSegments, EndOfARunMarksItOnlyWhenOneIsInProgress) {
  rt::object_index<CircleBlast>();
  // 7 is a marker unlike the 240 that a finished run sets, so any write to the timer would be
  // seen.
  control.imageState.imageBackStitchHelpTimer = 7;
  image_end_back_stitch(control.image[control.projectState.tabIndex], control.imageState);
  EXPECT_EQ(control.imageState.imageBackStitchHelpTimer, 7);
  EXPECT_EQ(rt::instance_number<CircleBlast>(), 0);

  // A stored previous point is what makes a run count as in progress. The same call now sets the
  // timer, puts a blast at that point and returns both coordinates to -1.
  tab().imagePrevBackStitchX = 40;
  tab().imagePrevBackStitchY = 24;
  image_end_back_stitch(control.image[control.projectState.tabIndex], control.imageState);
  EXPECT_EQ(control.imageState.imageBackStitchHelpTimer, 240);
  ASSERT_EQ(rt::instance_number<CircleBlast>(), 1);
  EXPECT_EQ(rt::instance_get(rt::instance_find(rt::object_index<CircleBlast>(), 0))->x, 40);
  EXPECT_EQ(tab().imagePrevBackStitchX, -1);
  EXPECT_EQ(tab().imagePrevBackStitchY, -1);
}
