#pragma once
// Points of the half-cell node lattice where marks meet the grid (corners,
// edge midpoints, cell centres), the tests that decide whether a point's box
// holds a mark, and the pair tests that decide whether a mark runs straight
// between two points.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "grid/backstitch/measure.hpp"

namespace tavrin::ext::grid::bs {

// One point found on the lattice, with its inclusive pixel box.
struct JointRecord {
  int32_t nodeColumn = 0, nodeRow = 0;
  int32_t boxX0 = 0, boxX1 = -1, boxY0 = 0, boxY1 = -1;
  double centreX = 0, centreY = 0;
  int32_t boxPixels = 0, inkPixels = 0, corners = 0;
  int32_t seedPixel = -1;  // y * width + x of the box's colour medoid
  double reach = 0;
  std::vector<int32_t> endPixels;  // marked pixels of the box, row-major
};

// Node i of an axis: line i / 2 when even, midway between two lines when odd.
double NodeCoordinate(const std::vector<int32_t>& lines, int32_t i);

// s pixels around c, one more before c than after it when s is even.
std::pair<int32_t, int32_t> CentredSpan(int32_t c, int32_t s);

// Whether the marked pixels of the box (byte (y * width + x) * stride +
// offset non-zero) are one 8-connected piece reaching the box centre (or,
// without requireCentre, the marked pixel nearest it). False for a box that
// leaves the picture, is empty or holds no mark.
bool InkConnectedInBox(const uint8_t* bytes, int32_t width, int32_t height, int32_t x0, int32_t x1, int32_t y0,
                       int32_t y1, int32_t stride, int32_t offset, bool requireCentre);

struct TerminusContext {
  double radius = 4;  // R, the window around the box centre
  InkMap ink;
  double halfWidth = 1;
};

// Whether the box holds the end of a straight stroke that leaves it on one
// side only.
bool IsStrokeTerminus(const TerminusContext& ctx, int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t boxPixels,
                      int32_t inkPixels);

// Fills centre, endPixels, seedPixel (RGB medoid) and reach from the box.
void SummarisePoint(JointRecord& record, const InkMap& ink, const uint8_t* source);

// Box pixels inside the picture, marked ones among them and marked corners.
struct BoxCount {
  int32_t boxPixels = 0, inkPixels = 0, corners = 0;
  bool whole = false;  // the whole box lies inside the picture
  // At least six of every nine pixels marked, the whole box inside.
  bool ink_rule() const noexcept { return whole && boxPixels > 0 && 9LL * inkPixels >= 6LL * boxPixels; }
};
BoxCount CountBox(const InkMap& ink, int32_t x0, int32_t x1, int32_t y0, int32_t y1);

// Which rule admits a box as a point: three marked corners, the 6-of-9 ink
// fraction, or a stroke end; None when no rule holds or its ink is not one
// piece.
enum class PointRule { None, Corners, Ink, Terminus };
PointRule AdmitPoint(const TerminusContext& term, const BoxCount& count, int32_t x0, int32_t x1, int32_t y0,
                     int32_t y1);

// --- pair tests -----------------------------------------------------------

struct PreCheckContext {
  double extraRadius = 1;
  InkMap ink;
};
// Every one of 13 samples on A -> B has a marked pixel within
// max(reach) + extra radius.
bool CorridorPreCheck(const PreCheckContext& ctx, const JointRecord& a, const JointRecord& b);

struct SeedContext {
  double largestStep = 8.0;
  int32_t discRadius = 1;
  double discRadius2 = 1;
  InkMap ink;
};
// A marked pixel near the line leaving A towards B, outside A's box.
bool FindDirectionalSeed(const SeedContext& ctx, const JointRecord& a, const JointRecord& b, int32_t& pixel);

struct WalkContext {
  uint64_t walks = 0, steps = 0;
  int32_t discRadius = 1;
  double colourLimit = 3600;
  double discRadius2 = 1;
  InkMap ink;
  const uint8_t* source = nullptr;
  double endSlack = 4.0;
};
// Follows marks of the seed pixel's colour from one point to the other.
bool WalkCentreLine(WalkContext& ctx, double fromX, double fromY, double toX, double toY, int32_t seedPixel,
                    bool* arrivedBySlack = nullptr);

struct BlockerContext {
  int32_t nodesX = 0, nodesY = 0;
  const std::vector<int32_t>* nodeGrid = nullptr;  // point index per node, -1 none
  const std::vector<JointRecord>* points = nullptr;
  double radius = 3;
};
// A third point of the list lying on the straight link A -> B.
bool FindBlockingJoint(const BlockerContext& ctx, const JointRecord& a, const JointRecord& b,
                       int32_t* blocker = nullptr);

struct CorridorContext {
  int32_t discRadius = 1;
  double discRadius2 = 1;
  InkMap ink;
};
// Marked pixels within the disc radius of the line A -> B, ascending, once.
void CollectCorridorPixels(const CorridorContext& ctx, const JointRecord& a, const JointRecord& b,
                           std::vector<int32_t>& out);

// --- candidates and keys --------------------------------------------------

struct PairLink {
  int32_t first = 0, second = 0, seedPixel = -1;
};

struct SegmentCandidate {
  int32_t columnA = 0, rowA = 0, columnB = 0, rowB = 0;
  double xA = 0, yA = 0, xB = 0, yB = 0;
  double length = 0;
  uint32_t colour = 0;
};

// 0xFF000000 | b2 << 16 | b1 << 8 | b0 of the pixel's colour bytes.
uint32_t PixelColour(const uint8_t* source, int32_t pixel);

SegmentCandidate MakeSegmentCandidate(const PairLink& link, const std::vector<JointRecord>& points,
                                      const uint8_t* source, double length);

// Whether the candidate properly crosses any candidate of the list.
bool CrossesAcceptedCandidate(const SegmentCandidate& c, const std::vector<SegmentCandidate>& accepted);

// An unordered pair of lattice nodes, exact for any coordinates: the smaller
// node (by column, then row) first.
struct NodePair {
  int32_t columnA, rowA, columnB, rowB;
  bool operator==(const NodePair&) const = default;
  auto operator<=>(const NodePair&) const = default;
};
NodePair NodePairKey(int32_t columnA, int32_t rowA, int32_t columnB, int32_t rowB);

struct NodePairHash {
  std::size_t operator()(const NodePair& p) const noexcept;
};

// min(i, j) << 32 | max(i, j) for non-negative indices.
uint64_t IndexPairKey(int32_t i, int32_t j);

}  // namespace tavrin::ext::grid::bs
