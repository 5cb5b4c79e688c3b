#pragma once
// The catalogue of back-stitch pixel fill rules as constant tables: grids of
// cell codes, rows top to bottom. Codes: T ink, X empty, ? anything,
// + (before grid) anything that becomes ink, - (deletion grid) ink that is
// cleared.
#include <cstdint>

namespace tavrin::ext::backstitch {

// A cell corner condition on the anchor pixel: x mod 8 of 0 (left) or 7
// (right), y mod 8 of 0 (top) or 7 (bottom); -1 for none.
struct CornerCondition {
  int8_t x = -1, y = -1;
  bool none() const { return x < 0; }
  bool operator==(const CornerCondition&) const = default;
};

struct CentredFillRule {
  const char* name;
  int size;
  bool mirror;
  bool mask;
  const char* before[7];
  const char* after[7];
};

struct AnchoredFillRule {
  const char* name;
  int rows, cols;
  int anchorRow, anchorCol;
  bool mirror;
  int rotations;
  CornerCondition corner;
  int rowCondition;  // y mod 8 of the anchor, -1 for none
  bool mask;
  const char* before[8];
  const char* after[8];
};

struct DeletionRule {
  const char* name;
  int rows, cols;
  bool mirror;
  const char* grid[8];
};

struct NormalisationRule {
  const char* name;
  const char* before[8];
  const char* after[8];
};

extern const CentredFillRule kCentredFillRules[7];
extern const AnchoredFillRule kAnchoredFillRules[18];
extern const DeletionRule kDeletionRules[4];
extern const NormalisationRule kNormalisationRule;

// Which fill targets of the diagonal rules may be filled, by (y mod 8, x mod 8).
extern const uint8_t kDiagonalShoulderMask[8][8];

// The colours that tell the rules' additions apart, by first use in a call.
extern const uint8_t kDebugFillPalette[20][3];

}  // namespace tavrin::ext::backstitch
