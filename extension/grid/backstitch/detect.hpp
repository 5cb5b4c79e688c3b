#pragma once
// Back-stitch segment detection: turns the cleaned back-stitch mask of a
// captured chart into segments on the half-cell node lattice of the detected
// grid (node 2i on line i, node 2i + 1 midway to line i + 1), each in the
// colour of the picture under it.
//
// Phase 1 finds the grid intersections the marks cross and links pairs of
// them along the marks; phase 2 adds links anchored at the midpoints of cell
// edges, phase 3 at cell centres; then every segment is split into edges
// between the lattice points it passes. Budgets bound every linking loop.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "api/grid.h"
#include "grid/backstitch/points.hpp"

namespace tavrin::ext::grid::bs {

// One record of the capture segment list.
struct CaptureSegment {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint32_t colour = 0, colourAgain = 0;
};
static_assert(sizeof(CaptureSegment) == TAVRIN_CAPTURE_SEGMENT_SIZE);

struct BackStitchDetectSettings {
  double pathToleranceOverride = -1;  // used when above 0
};

struct BackStitchDetectStats {
  int32_t nodesX = 0, nodesY = 0;
  int32_t segmentCount = 0, overflowCount = 0;
  double halfWidth = 0, tolerance = 0;
  uint64_t markedPixels = 0, explainedPixels = 0;
  double coveragePercent = 0, elapsedMs = 0;
};

struct DetectMarker {
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  uint8_t red = 0, green = 0, blue = 0;
};

inline constexpr DetectMarker kRedMarker{0, 0, 0, 0, 255, 0, 0};
inline constexpr DetectMarker kLimeMarker{0, 0, 0, 0, 128, 255, 0};
inline constexpr DetectMarker kPurpleMarker{0, 0, 0, 0, 160, 32, 240};
inline constexpr DetectMarker kOrangeMarker{0, 0, 0, 0, 255, 165, 0};
inline constexpr DetectMarker kYellowMarker{0, 0, 0, 0, 255, 255, 0};

// The bounds of the run.
inline constexpr int32_t kSegmentCeiling = TAVRIN_CAPTURE_SEGMENTS_MAX;
inline constexpr int64_t kLinksPerJoint = 24;
inline constexpr int64_t kLinkCeiling = 4000;
inline constexpr int64_t kPairsPerJoint = 512;
inline constexpr uint64_t kWalkStepBudget = 12'000'000;
inline constexpr uint64_t kWalksPerPairAbnormal = 12;
inline constexpr uint64_t kFallbackGracePairs = 64;
inline constexpr int32_t kNodeReach = 48;
inline constexpr uint64_t kPointPairBudget = 200'000;
inline constexpr int32_t kListedJoints = 400, kListedLime = 400, kListedPurple = 200, kListedCentres = 400;
inline constexpr uint64_t kSolidBar = 64;

// Everything one detection run keeps between its phases.
struct DetectionRun {
  // Inputs.
  const uint8_t* source = nullptr;
  InkMap ink;
  const std::vector<int32_t>*lineX = nullptr, *lineY = nullptr;
  const std::vector<int32_t>*bandStartX = nullptr, *bandEndX = nullptr, *bandStartY = nullptr, *bandEndY = nullptr;
  int32_t nX = 0, nY = 0;  // usable vertical and horizontal lines
  int32_t nodesX = 0, nodesY = 0;
  std::vector<double> nodeX, nodeY;
  double hw = 1, tol = 1.4;
  int32_t box = 3;
  CaptureSegment* segments = nullptr;
  int32_t capacity = 0;
  BackStitchDetectStats* stats = nullptr;
  Census census{};

  // Phase 1.
  TerminusContext terminus;
  int32_t boxesExamined = 0, cornerJoints = 0, inkJoints = 0, terminusJoints = 0, jointsMade = 0;
  std::vector<JointRecord> joints;
  std::string jointLog;
  int32_t jointLines = 0;
  WalkContext walk;
  PreCheckContext preCheck;
  SeedContext seed;
  CorridorContext corridor;
  double blockerRadius = 3;
  std::vector<int32_t> jointGrid;
  std::vector<PairLink> links;
  uint64_t testedPairs = 0;
  std::vector<SegmentCandidate> accepted;
  std::vector<uint8_t> covered;
  bool stoppedEarly = false, fallbacks = true, abnormal = false;
  std::string stopReason;

  // Phase 2.
  int32_t terminusMidpoints = 0, midpointsMade = 0;
  std::vector<JointRecord> midpoints;
  std::vector<uint8_t> unlinked, bare;
  int32_t lime = 0, purple = 0, purpleH = 0, purpleV = 0, purpleCorners = 0, purpleInk = 0, purpleBare = 0,
          farPurple = 0;
  int32_t limeLines = 0, purpleLines = 0;
  std::string limeLog, purpleLog;
  std::vector<DetectMarker> midpointMarkers;
  int32_t p2Links = 0, p2ToCorner = 0, p2ToMidpoint = 0, p2Unconnected = 0;
  bool p2Budget = false, p2Skip = false;

  // Phase 3.
  int32_t centreCorners = 0, centreInk = 0, centreTerminus = 0, orange = 0, yellow = 0, centreLines = 0;
  std::string centreLog;
  std::vector<DetectMarker> centreMarkers;
  std::vector<JointRecord> centres;
  int32_t p3Links = 0, p3ToCorner = 0, p3ToMidpoint = 0, p3ToCentre = 0, p3Unconnected = 0;
  bool p3Budget = false, p3Skip = false;

  // Normalization.
  int32_t normInput = 0, repeats = 0;

  int32_t written() const noexcept { return stats->segmentCount; }
};

// Sets the phase constants and the contexts of the point and pair tests from
// hw, tol and the line lists.
void PrepareRun(DetectionRun& run);

// Phase 1: the corner joints, the corner-pair loop, then the link settling
// and the first emission.
void ClassifyJoint(DetectionRun& run, int32_t nodeColumn, int32_t nodeRow, int32_t x0, int32_t x1, int32_t y0,
                   int32_t y1);
void FindCornerJoints(DetectionRun& run);
void LinkCornerPairs(DetectionRun& run);
void SettleCornerLinks(DetectionRun& run);

// Phases 2 and 3 and the normalization.
bool SegmentPassesBox(const DetectionRun& run, const CaptureSegment& s, int32_t left, int32_t right, int32_t top,
                      int32_t bottom);
void ClassifyMidpoint(DetectionRun& run, int32_t nodeColumn, int32_t nodeRow, int32_t x0, int32_t x1, int32_t y0,
                      int32_t y1);
void RunMidpointPhase(DetectionRun& run);
void RunCentrePhase(DetectionRun& run);
void NormalizeSegments(DetectionRun& run);

// Markers, coverage, elapsed time and the log section.
void ReportDetection(DetectionRun& run, std::chrono::steady_clock::time_point start,
                     std::vector<DetectMarker>* markers, std::string* logText);

// The sixteen-argument driver: -1 rejected inputs, 0 nothing detected (or a
// refused mask, or unusable bands), otherwise the records written.
int32_t DetectBackStitchSegments(const uint8_t* source, const uint8_t* mask, int32_t width, int32_t height,
                                 const std::vector<int32_t>& lineX, const std::vector<int32_t>& lineY,
                                 const std::vector<int32_t>& bandStartY, const std::vector<int32_t>& bandEndY,
                                 const std::vector<int32_t>& bandStartX, const std::vector<int32_t>& bandEndX,
                                 const BackStitchDetectSettings& settings, CaptureSegment* segments, int32_t capacity,
                                 BackStitchDetectStats& stats, std::vector<DetectMarker>* markers,
                                 std::string* logText);

}  // namespace tavrin::ext::grid::bs
