// The image's back-stitch segments, through a stand-in for the extraction,
// and the end of a back-stitch run.
#include "api/backstitch.h"
#include "ext/backstitch.hpp"
#include "image/back_stitch_segments.hpp"
#include "image_fixture.hpp"

using namespace tavrin;

namespace {

// What the stand-in extraction finds; -1 fails as an unbound export does.
double found = 0;
int32_t lastMax = -1, lastW = -1;

struct CircleBlast : rt::Instance {
  static constexpr const char* object_name = "o_circleBlast";
};

}  // namespace

double tavrin::ext::extract_back_stitch_segments(int32_t w, int32_t, int32_t maxSegments, const void*, void* out,
                                                 int32_t& count) {
  lastMax = maxSegments;
  lastW = w;
  count = 0;
  if (found < 0) return -1;
  count = static_cast<int32_t>(std::min<double>(found, maxSegments));
  if (count > 0) static_cast<uint8_t*>(out)[TAVRIN_BS_SEGMENT_COLOUR] = 0x7F;
  return found;
}

class BackStitchSegments : public ImageTabTest {
 protected:
  void SetUp() override {
    ImageTabTest::SetUp();
    found = 0;
    lastMax = lastW = -1;
  }
};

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
      {"failed or unbound", -1, false, 0, {"ExtractBackStitchSegments failed; see Tavrin_ExtractBackStitch.log."}},
  };
  rt::Surface big = rt::surface_create(4000, 4000);
  for (const Case& k : cases) {
    debug.clear();
    found = k.found;
    const LiveCounts before;
    image_extract_back_stitch_segments(tab(), big);
    EXPECT_EQ(lastMax, 262144) << k.name;
    EXPECT_EQ(lastW, 4000) << k.name;
    EXPECT_EQ(rt::buffer_exists(tab().buffImageCapturePreviewSegments), k.list) << k.name;
    EXPECT_EQ(tab().imageCapturePreviewSegmentCount, k.count) << k.name;
    EXPECT_EQ(debug, k.debug) << k.name;
    if (k.list) {
      EXPECT_EQ(rt::buffer_get_size(tab().buffImageCapturePreviewSegments), 262144 * 20) << k.name;
      tab().buffImageCapturePreviewSegments.reset();
    }
    EXPECT_EQ(LiveCounts(), before) << k.name;
  }
  rt::surface_free(big);
}

TEST_F(BackStitchSegments, MissingSurfaceDropsTheList) {
  tab().buffImageCapturePreviewSegments = rt::buffer_create(20, rt::buffer_fixed, 1);
  tab().imageCapturePreviewSegmentCount = 1;
  image_extract_back_stitch_segments(tab(), rt::Surface::none());
  EXPECT_TRUE(tab().buffImageCapturePreviewSegments.is_none());
  EXPECT_EQ(tab().imageCapturePreviewSegmentCount, 0);
  EXPECT_EQ(lastMax, -1);  // no call
}

TEST_F(BackStitchSegments, EndOfARunMarksItOnlyWhenOneIsInProgress) {
  rt::object_index<CircleBlast>();
  control.imageState.imageBackStitchHelpTimer = 7;
  image_end_back_stitch(control);
  EXPECT_EQ(control.imageState.imageBackStitchHelpTimer, 7);
  EXPECT_EQ(rt::instance_number<CircleBlast>(), 0);

  tab().imagePrevBackStitchX = 40;
  tab().imagePrevBackStitchY = 24;
  image_end_back_stitch(control);
  EXPECT_EQ(control.imageState.imageBackStitchHelpTimer, 240);
  ASSERT_EQ(rt::instance_number<CircleBlast>(), 1);
  EXPECT_EQ(rt::instance_get(rt::instance_find(rt::object_index<CircleBlast>(), 0))->x, 40);
  EXPECT_EQ(tab().imagePrevBackStitchX, -1);
  EXPECT_EQ(tab().imagePrevBackStitchY, -1);
}
