// The results of the extraction (with its report), the pixel fill rules and
// the clean-up do not depend on the number of workers, and the report's
// texts are exact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "extension/backstitch/drawing.hpp"

namespace tavrin::test {
namespace {

// A dense layer: many stitches of a few colours in every direction, touching
// and crossing, some with faint and soft pixels around them.
Picture dense_layer() {
  // Nodes lie 4 pixels apart, so this picture is 80 by 64 node steps. The ranges 1..79 and 1..63
  // keep both ends of a line off the picture's edges: node 79 is drawn at pixel 4 * 79 - 1 = 315
  // of 320. Both sides are multiples of 8, so the report has no size warning.
  Picture p(320, 256);
  // The fixed seed gives the same picture on each call within one build. The standard leaves the
  // algorithm of uniform_int_distribution to the library, so another library may draw other
  // stitches; the tests therefore compare runs with each other and not with stored numbers.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> nx(1, 79), ny(1, 63), step(-12, 12), colour(0, 4);
  // The alphas 200, 254 and 255 fall into the three separate ink classes of the report (128..253,
  // 254 and 255), and all of them count as ink.
  const Rgba colours[] = {{255, 0, 0, 255}, {0, 0, 255, 200}, {0, 150, 0, 255}, {90, 90, 90, 254}, {250, 200, 0, 255}};
  for (int i = 0; i < 160; ++i) {
    const int x = nx(rng), y = ny(rng);
    // Clamping keeps the far end in the same node range as the start, so lines near an edge get
    // shorter or change direction. Both steps can come out as 0, in which case the two ends are
    // the same node.
    draw_stitch(p, x, y, std::clamp(x + step(rng), 1, 79), std::clamp(y + step(rng), 1, 63), colours[colour(rng)]);
  }
  // Odd turns set alpha 30 (faint) and even turns alpha 100 (soft), both below the ink limit of
  // 128. Pixel (4n, 4n) is one of the four around a lattice point, and set replaces what was
  // there, so a diagonal line running through that pixel gets a hole. The largest values, 316 and
  // 252, are still inside the picture.
  for (int i = 0; i < 200; ++i) p.set(nx(rng) * 4, ny(rng) * 4, {9, 9, 9, uint8_t(i % 2 ? 30 : 100)});
  return p;
}

TEST_F(LogFolderFixture, OneWorkerAndSixteenGiveTheSameSegmentsAndReport) {
  Picture picture = dense_layer();
  ext::SetProcessorCountForTesting(1, true);
  const Extraction one = extract(picture);
  // The text must be read before the next extraction, because extract_log_text gives the report of
  // the latest call only.
  const std::string oneLog = extract_log_text();
  ext::SetProcessorCountForTesting(16, true);
  const Extraction sixteen = extract(picture);
  const std::string sixteenLog = extract_log_text();
  // Guards the comparisons below: two empty results would be equal too and prove nothing.
  EXPECT_GT(one.result, 50);
  EXPECT_EQ(one.result, sixteen.result);
  EXPECT_EQ(one.segments, sixteen.segments);
  EXPECT_EQ(oneLog, sixteenLog);
}

// One call at a time runs on the threads kept between calls; calls made
// while it runs start their own and give the same segments.
TEST_F(LogFolderFixture, CallsAtTheSameTimeGiveTheSegmentsOfOneAlone) {
  ext::SetProcessorCountForTesting(4, true);
  Picture alone = dense_layer();
  // The reference result, finished before any caller thread starts. The callers later trace copies
  // of this same picture.
  const Extraction expected = extract(alone);
  // Drawn here: the drawing runs on one thread.
  std::vector<Picture> pictures(3, alone);
  // Sized in advance, so that each thread assigns to an element of its own and the vector never
  // reallocates while they run; no lock is needed.
  std::vector<Extraction> results(pictures.size());
  {
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      // The index is captured by value because the loop goes on changing i while the thread runs.
      // The vectors are captured by reference and outlive the threads, which are joined below.
      callers.emplace_back([&, i] { results[i] = extract(pictures[i]); });
    }
    // Destroying a thread that is still joinable ends the program, so the join has to come before
    // the end of this block. It also makes the results written by the callers visible to this
    // thread.
    for (std::thread& t : callers) t.join();
  }
  // The setting is changed only after the join, when none of the extractions started here is still
  // running.
  ext::SetProcessorCountForTesting(0, false);
  EXPECT_GT(expected.result, 50);
  // Only the results and segments are compared. The report is left out, since three calls overlap
  // here and it holds the text of one call.
  for (const Extraction& r : results) {
    EXPECT_EQ(r.result, expected.result);
    EXPECT_EQ(r.segments, expected.segments);
  }
}

// The fill rules and the clean-up collect their changes by row bands and
// apply them afterwards; splitting the rows otherwise must not change a byte.
TEST_F(LogFolderFixture, FillAndCleanUpGiveTheSamePictureOnAnyNumberOfWorkers) {
  const Picture picture = dense_layer();
  // Runs both operations on fresh copies of the picture and returns their return values with the
  // resulting bytes, so that a single tuple comparison covers everything.
  const auto run = [&](unsigned workers) {
    ext::SetProcessorCountForTesting(workers, true);
    Picture filled = picture;
    uint8_t fill[TAVRIN_BS_FILL_SIZE];
    ext::Block(fill).set_i32(TAVRIN_BS_FILL_WIDTH, picture.width);
    ext::Block(fill).set_i32(TAVRIN_BS_FILL_HEIGHT, picture.height);
    const double added = FillBackStitchPixels(fill, filled.data());
    // The clean-up starts from the original picture again and not from the filled one, so a
    // difference in filling cannot show up as one in cleaning.
    Picture cleaned = picture;
    uint8_t clean[TAVRIN_BS_CLEAN_SIZE];
    ext::Block(clean).set_i32(TAVRIN_BS_CLEAN_WIDTH, picture.width);
    ext::Block(clean).set_i32(TAVRIN_BS_CLEAN_HEIGHT, picture.height);
    // Source and destination are the same buffer, so this is the in-place form of the call.
    const double passes = CleanBackStitches(clean, cleaned.data(), cleaned.data());
    return std::make_tuple(added, filled.bytes, passes, cleaned.bytes);
  };
  const auto one = run(1);
  // The fill must have added something and the clean-up must have changed some bytes; otherwise
  // the runs would agree without having tested anything.
  EXPECT_GT(std::get<0>(one), 0);
  EXPECT_NE(std::get<3>(one), picture.bytes);
  // The 256 rows do not divide evenly by 3 (85 each and one left over) but do by 16 (16 each), so
  // both kinds of split are compared with the single worker.
  for (unsigned workers : {3u, 16u}) EXPECT_TRUE(run(workers) == one) << workers << " workers";
}

const char kBanner[] = "=== Tavrin -- ExtractBackStitchSegments debug log ===\n";

// Each expected text holds one banner, although two calls are made: a report does not carry over
// into the next. A refused call stops at its FAIL line, without the closing "=== end ===".
TEST_F(LogFolderFixture, FailedCallsReportTheirReason) {
  EXPECT_EQ(ExtractBackStitchSegments(nullptr), -1);
  EXPECT_EQ(extract_log_text(), std::string(kBanner) + "FAIL: headerData is null\n");

  // Zeroed, so that the segment pointer, which is not set below, is null and is reported as NULL.
  uint8_t block[TAVRIN_BS_EXTRACT_SIZE] = {};
  ext::Block b(block);
  // Neither side is a multiple of 8, which gives the fractions 12 / 8 = 1.5 and 7 / 8 = 0.875 and
  // the warning. The warning does not end the report: the remaining inputs are still listed after
  // it.
  b.set_i32(TAVRIN_BS_EXTRACT_WIDTH, 12);
  b.set_i32(TAVRIN_BS_EXTRACT_HEIGHT, 7);
  b.set_i32(TAVRIN_BS_EXTRACT_MAX_SEGMENTS, 3);
  // Any value other than null is reported as "ok". No picture lies at this address, so the call
  // has to refuse its input before it reads a pixel.
  b.set_u64(TAVRIN_BS_EXTRACT_SOURCE, 0x1000);
  EXPECT_EQ(ExtractBackStitchSegments(block), -1);
  EXPECT_EQ(extract_log_text(), std::string(kBanner) +
                                    "--- inputs ---\n"
                                    "  source        : 12x7px  (1.5x0.875 stitches at 8px)\n"
                                    "  WARNING: size is not a multiple of 8 -- this may not be an 8x back-stitch "
                                    "picture\n"
                                    "  maxSegments   : 3\n"
                                    "  srcPtr        : ok\n"
                                    "  segPtr        : NULL\n"
                                    "FAIL: bad input\n");
}

// The 1200 offsets are half of all directions, so that each pair of nodes is tried once: 24 with
// dx = 0 and dy 1..24, and 24 * 49 = 1176 with dx 1..24 and dy -24..24. Nodes are 4 pixels apart
// and stitches 8, so 24 nodes are 12 stitches.
const char kSegmentHeader[] =
    "--- segments ---\n"
    "  offsets tried  : 1200 per point (every point with both parts <= 24 nodes = 12 stitches)\n"
    "  path rule      : every 0.5px along the line has an ink pixel centre within 1px\n"
    "  by step length (longest part, in half-stitches; tried = far node hit):\n";

TEST_F(LogFolderFixture, EmptyPictureReport) {
  Picture picture(16, 8);
  // This pixel is one of the four around node (1, 1) and would make it a hit if it were inked.
  // With alpha 40 it is counted as faint, and the report shows no node hit.
  picture.set(3, 3, {1, 2, 3, 40});
  const Extraction e = extract(picture, 5);
  EXPECT_EQ(e.result, 0);
  // Without ink the bounding box, the mod 8 counts, the colours and the pixel dump are left out.
  // The lattice has 16 / 4 + 1 = 5 by 8 / 4 + 1 = 3 nodes: 6 corners (both indices even), 2
  // centres (both odd) and 7 mids (one of each).
  EXPECT_EQ(extract_log_text(),
            std::string(kBanner) +
                "--- inputs ---\n"
                "  source        : 16x8px  (2x1 stitches at 8px)\n"
                "  maxSegments   : 5\n"
                "  srcPtr        : ok\n"
                "  segPtr        : ok\n"
                "--- ink census (inked = alpha >= 128) ---\n"
                "  alpha 0        : 127\n"
                "  alpha 1..63    : 1   (faint -- NOT counted as ink)\n"
                "  alpha 64..127  : 0   (soft -- NOT counted as ink)\n"
                "  alpha 128..253 : 0\n"
                "  alpha 254      : 0\n"
                "  alpha 255      : 0\n"
                "  inked total    : 0  (0.000%)\n"
                "  [NOTHING INKED -- the buffer is empty or fully transparent. Check the surface/buffer passed in.]\n"
                "  horizontal ink runs (length:count):\n"
                "  vertical ink runs   (length:count):\n"
                "--- lattice nodes ---\n"
                "  lattice        : 5x3 nodes (point at pixel corner 4n, 4n)\n"
                "  hit rule       : >= 1 of the 4 pixels around the point inked\n"
                "  nodes hit      : 0\n"
                "  inked pixels around each point (0/1/2/3/4):\n"
                "    corner : 0:6 1:0 2:0 3:0 4:0\n"
                "    mid    : 0:7 1:0 2:0 3:0 4:0\n"
                "    centre : 0:2 1:0 2:0 3:0 4:0\n" +
                kSegmentHeader +
                "       1  tried        0  accepted      0  path broken        0  colour changes      0\n"
                "       2  tried        0  accepted      0  path broken        0  colour changes      0\n"
                "     3-4  tried        0  accepted      0  path broken        0  colour changes      0\n"
                "     5-8  tried        0  accepted      0  path broken        0  colour changes      0\n"
                "      9+  tried        0  accepted      0  path broken        0  colour changes      0\n"
                "  candidates accepted : 0\n"
                "  dropped (under half their tight ink new AND lying along kept lines -- near-copies, pieces, "
                "shortcuts): 0\n"
                "  kept              : 0\n"
                "  joined (same straight line, overlapping or touching): 0\n"
                "  trimmed (an end ran along another line): 0\n"
                "  segments kept       : 0\n"
                "  segments written    : 0 (capacity 5)\n"
                "  first kept segments (longest first):\n"
                "    (none)\n"
                "  first dropped pieces:\n"
                "    (none)\n"
                "  first rejected SHORT candidates (both nodes hit, path not inked):\n"
                "    (none)\n"
                "  hit nodes in no segment: 0  (a node a line only passes through is normal here)\n"
                "RESULT: 0 segment(s) kept, 0 written\n"
                "=== end ===\n");
}

// One red stitch from node (1, 1) to node (3, 1), with maxSegments 0.
TEST_F(LogFolderFixture, SmallRealCaseReport) {
  Picture picture(24, 16);
  // Node n is drawn at pixel 4n - 1, so the line covers x 3..11 in row 3. These 9 of 384 pixels
  // give the 2.344% and leave 375 empty ones.
  draw_stitch(picture, 1, 1, 3, 1, {255, 0, 0, 255});
  const Extraction e = extract(picture, 0);
  // The return value counts the segments kept, even when the list has no room for them;
  // segmentCount is the number written.
  EXPECT_EQ(e.result, 1);
  EXPECT_EQ(e.segmentCount, 0);
  const std::string log = extract_log_text();
  // Nodes (1, 1), (2, 1) and (3, 1) are hit, which gives three candidates: two of step 1 and one
  // of step 2. The longest is kept and explains all the ink, so both halves have 0 new pixels of
  // their 5 and are dropped. Node (2, 1) is then the end of no segment and is listed as such.
  // Positions are in stitches, half the node index: node 3 is stitch 1.5.
  const std::string expected = std::string(kBanner) +
      "--- inputs ---\n"
      "  source        : 24x16px  (3x2 stitches at 8px)\n"
      "  maxSegments   : 0\n"
      "  srcPtr        : ok\n"
      "  segPtr        : ok\n"
      "--- ink census (inked = alpha >= 128) ---\n"
      "  alpha 0        : 375\n"
      "  alpha 1..63    : 0   (faint -- NOT counted as ink)\n"
      "  alpha 64..127  : 0   (soft -- NOT counted as ink)\n"
      "  alpha 128..253 : 0\n"
      "  alpha 254      : 0\n"
      "  alpha 255      : 9\n"
      "  inked total    : 9  (2.344%)\n"
      "  ink bbox       : x 3..11  y 3..3\n"
      "  inked x mod 8  : [0]=1 [1]=1 [2]=1 [3]=2 [4]=1 [5]=1 [6]=1 [7]=1\n"
      "  inked y mod 8  : [0]=0 [1]=0 [2]=0 [3]=9 [4]=0 [5]=0 [6]=0 [7]=0\n"
      "  (1px lines on stitch corners peak at 7; on mid-points/centres at 3)\n"
      "  distinct colours: 1   top:  rgb(255,0,0) x9\n"
      "  horizontal ink runs (length:count): 9:1\n"
      "  vertical ink runs   (length:count): 1:9\n"
      "--- pixel dump x 0..23  y 0..15  (around the first inked pixel 3,3) ---\n"
      "  @ = inked pixel next to a lattice point   # = inked   o = alpha 1..127   + = empty pixel next to a lattice "
      "point   . = empty\n"
      "  lattice points sit on pixel corners (4n, 4n); ruler | marks x mod 8 == 7 (just left of a stitch corner)\n"
      "               |       |       |\n"
      "     0  +..++..++..++..++..++..+\n"
      "     1  ........................\n"
      "     2  ........................\n"
      "     3  +..@@##@@##@+..++..++..+\n"
      "     4  +..++..++..++..++..++..+\n"
      "     5  ........................\n"
      "     6  ........................\n"
      "     7 -+..++..++..++..++..++..+\n"
      "     8  +..++..++..++..++..++..+\n"
      "     9  ........................\n"
      "    10  ........................\n"
      "    11  +..++..++..++..++..++..+\n"
      "    12  +..++..++..++..++..++..+\n"
      "    13  ........................\n"
      "    14  ........................\n"
      "    15 -+..++..++..++..++..++..+\n"
      "--- lattice nodes ---\n"
      "  lattice        : 7x5 nodes (point at pixel corner 4n, 4n)\n"
      "  hit rule       : >= 1 of the 4 pixels around the point inked\n"
      "  nodes hit      : 3\n"
      "  inked pixels around each point (0/1/2/3/4):\n"
      "    corner : 0:12 1:0 2:0 3:0 4:0\n"
      "    mid    : 0:16 1:0 2:1 3:0 4:0\n"
      "    centre : 0:4 1:1 2:1 3:0 4:0\n" +
      kSegmentHeader +
      "       1  tried        2  accepted      2  path broken        0  colour changes      0\n"
      "       2  tried        1  accepted      1  path broken        0  colour changes      0\n"
      "     3-4  tried        0  accepted      0  path broken        0  colour changes      0\n"
      "     5-8  tried        0  accepted      0  path broken        0  colour changes      0\n"
      "      9+  tried        0  accepted      0  path broken        0  colour changes      0\n"
      "  candidates accepted : 3\n"
      "  dropped (under half their tight ink new AND lying along kept lines -- near-copies, pieces, shortcuts): 2\n"
      "  kept              : 1\n"
      "  joined (same straight line, overlapping or touching): 0\n"
      "  trimmed (an end ran along another line): 0\n"
      "  segments kept       : 1\n"
      "  segments written    : 0 (capacity 0)\n"
      "  WARNING: output list too small -- 1 segment(s) dropped\n"
      "  first kept segments (longest first):\n"
      "    #0  stitch (0.5,0.5) -> stitch (1.5,0.5)  step (2,0)  rgb(255,0,0)  votes 9\n"
      "  first dropped pieces:\n"
      "    stitch (0.5,0.5) -> stitch (1,0.5)  step (1,0)  tight px 5, not yet explained 0 (lies along kept lines)\n"
      "    stitch (1,0.5) -> stitch (1.5,0.5)  step (1,0)  tight px 5, not yet explained 0 (lies along kept lines)\n"
      "  first rejected SHORT candidates (both nodes hit, path not inked):\n"
      "    (none)\n"
      "  hit nodes in no segment: 1  (a node a line only passes through is normal here)\n"
      "    stitch (1,0.5) (mid)  px (7..8,3..4)  hit nodes within 2 steps: 2\n"
      "RESULT: 1 segment(s) kept, 0 written\n"
      "=== end ===\n";
  EXPECT_EQ(log, expected);
}

}  // namespace
}  // namespace tavrin::test
