// The back-stitch pixel fill rule catalogue.
#include "backstitch/fill_rule_tables.hpp"

namespace tavrin::ext::backstitch {

namespace {
// The default of -1, -1 makes none() true. That test reads x alone, so a condition that set y but
// left x at -1 would count as none.
constexpr CornerCondition kAny{};
constexpr CornerCondition kLeftTop{0, 0};
constexpr CornerCondition kLeftBottom{0, 7};
constexpr CornerCondition kRightBottom{7, 7};
}  // namespace

// No anchor is stored: expansion takes row and column size / 2, so sizes are odd and the middle
// cell is T in both grids. diag-step turns row 2 from XXTTX into XTTTX, one fill target at offset
// (-1, 0). Size must match the rows written, since the unused row pointers are null. When two
// entries expand to the same pair of grids, the earlier one supplies name and mask.
const CentredFillRule kCentredFillRules[7] = {
    {"diag-step", 5, true, true,
     {"TTXXX", "TTTXX", "XXTTX", "XXTTT", "XXXTT"},
     {"TTXXX", "TTTXX", "XTTTX", "XXTTT", "XXXTT"}},
    {"diag-step-2", 5, true, true,
     {"TTXXX", "TTTXX", "XXTTX", "XXXTT", "XXXTT"},
     {"TTXXX", "TTTXX", "XTTTX", "XXTTT", "XXXTT"}},
    {"diag-step-4", 5, true, true,
     {"TTXXX", "XTTXX", "XXTXX", "XXTTX", "XXXTX"},
     {"TTXXX", "XTTXX", "XTTTX", "XXTTX", "XXXTX"}},
    {"diag-notch-w", 5, true, false,
     {"TTTXX", "XTTXX", "XXTXX", "XXTTX", "XXTTX"},
     {"TTTXX", "XTTXX", "XTTTX", "XXTTX", "XXTTX"}},
    {"corner-nw-s", 5, true, false,
     {"XTTXX", "XXTXX", "XXTTX", "XXXTX", "XXXTT"},
     {"XTTXX", "XTTXX", "XXTTX", "XXTTX", "XXXTT"}},
    {"bar-neck-3", 7, true, false,
     {"XXTTXXX", "XXXTXXX", "XXXTXXX", "XXXTXXX", "XXXTXXX", "XXXXXXX", "XXXXXXX"},
     {"XXTTXXX", "XXXTXXX", "XXTTXXX", "XXTTXXX", "XXTTXXX", "XXXXXXX", "XXXXXXX"}},
    {"bar-neck-2", 5, true, false,
     {"XTTXX", "XTTXX", "XXTXX", "XXTXX", "XTTXX"},
     {"XTTXX", "XTTXX", "XTTXX", "XTTXX", "XTTXX"}},
};

// The number after the mirror flag counts orientations: 1 keeps the grid as drawn, 4 adds the
// three quarter turns. The anchor, row then column from 0, must be T in both grids. Expansion does
// not turn the row condition with the grid; bar-thicken-7row, the one entry that sets it, has a
// single orientation. Its anchor has y mod 8 of 6, so the row it fills has 5.
const AnchoredFillRule kAnchoredFillRules[18] = {
    {"diag-thicken-4", 4, 4, 0, 0, true, 1, kAny, -1, true,
     {"TTXX", "XTTX", "XXTT", "XXXT"},
     {"TTXX", "TTTX", "XTTT", "XXTT"}},
    {"diag-thicken-3", 4, 4, 0, 0, true, 1, kAny, -1, true,
     {"TTXX", "XTTX", "XXTT", "XXXT"},
     {"TTXX", "TTTX", "XTTT", "XXXT"}},
    {"diag-thicken-8", 8, 8, 0, 0, true, 1, kLeftTop, -1, false,
     {"T+??????", "+T+?????", "?+T+????", "??+T+???", "???+T+??", "????+T+?", "?????+T+", "??????+T"},
     {"TT??????", "TTT?????", "?TTT????", "??TTT???", "???TTT??", "????TTT?", "?????TTT", "??????TT"}},
    {"diag-thicken-8b", 8, 8, 7, 0, true, 1, kLeftBottom, -1, false,
     {"????????", "????????", "XXXXXXXX", "XXXXXXTT", "XXXXTTTX", "XXXTTTXX", "XXTTXXXX", "TTTXXXXX"},
     {"????????", "????????", "XXXXXXTT", "XXXXTTTT", "XXXTTTTX", "XXTTTTXX", "TTTTXXXX", "TTTXXXXX"}},
    {"bar-thicken-7row", 3, 3, 1, 1, false, 1, kAny, 6, false,
     {"XXX", "TTT", "XXX"},
     {"TTT", "TTT", "XXX"}},
    {"diag-step-half", 5, 5, 2, 2, true, 4, kAny, -1, true,
     {"TTXXX", "TTXXX", "XTTXX", "XXTTX", "XXXTT"},
     {"TTTXX", "TTTXX", "XTTXX", "XXTTX", "XXXTT"}},
    {"vert-step", 8, 2, 4, 1, false, 4, kAny, -1, false,
     {"XX", "XT", "XT", "XT", "XT", "XT", "XT", "TT"},
     {"XX", "XT", "XT", "XT", "TT", "TT", "TT", "TT"}},
    {"vert-thicken-4", 4, 3, 0, 1, false, 1, kAny, -1, false,
     {"XTX", "XTX", "XTX", "XTX"},
     {"TTX", "TTX", "TTX", "TTX"}},
    {"vert-thicken-3x4", 3, 4, 1, 2, false, 1, kAny, -1, false,
     {"XXXX", "XXTX", "XXTX"},
     {"XXXX", "XTTX", "XTTX"}},
    {"vert-thicken-3x4-b", 3, 4, 1, 2, false, 1, kAny, -1, false,
     {"XTTX", "XXTX", "XXXX"},
     {"XTTX", "XTTX", "XXXX"}},
    {"corner-cap-nw", 3, 4, 1, 1, false, 4, kLeftTop, -1, false,
     {"XXXX", "XTTX", "XTTT"},
     {"TTXX", "TTTX", "XTTT"}},
    {"corner-fill-3x5", 3, 5, 1, 2, false, 1, kAny, -1, false,
     {"XXXXX", "XXTXX", "XXTTX"},
     {"XXXXX", "XTTXX", "XTTTX"}},
    {"stem-thicken-3x5", 3, 5, 1, 2, false, 1, kAny, -1, false,
     {"XTTXX", "XTTXX", "XX?TT"},
     {"XTTXX", "XTTTX", "XX?TT"}},
    {"nub-cap-nw", 3, 2, 1, 1, false, 4, kLeftTop, -1, false,
     {"XX", "XT", "XT"},
     {"TT", "XT", "XT"}},
    {"block2x2-notch-br", 2, 2, 0, 0, false, 1, kRightBottom, -1, false,
     {"TT", "XT"},
     {"TT", "TT"}},
    {"block2x2-notch-bl", 2, 2, 0, 1, false, 1, kLeftBottom, -1, false,
     {"XT", "TT"},
     {"TT", "TT"}},
    {"diag-notch-w-ext", 5, 5, 2, 2, false, 1, kAny, -1, false,
     {"TTTXX", "XTTXX", "XXTXX", "XXTTX", "XXTT?"},
     {"TTTXX", "XTTXX", "XTTXX", "XXTTX", "XXTT?"}},
    {"bottom-step-3x5", 3, 5, 2, 1, false, 1, kAny, -1, false,
     {"XXTTX", "XTTTX", "?TXXX"},
     {"XXTTX", "XTTTX", "?TTXX"}},
};

// These rules have no anchor, and their offsets count from the top-left cell. The names matter:
// expansion sets keepCellEdges on those that start with delete-center-stem, so renaming an entry
// can change which pixels it may clear.
const DeletionRule kDeletionRules[4] = {
    {"delete-center-stem", 3, 3, true, {"TXX", "T-X", "TXX"}},
    {"delete-center-stem-vertical", 4, 3, true, {"XXT", "X-T", "X-T", "XXT"}},
    {"delete-center-stem-long", 4, 7, false, {"XXTT-XX", "XXTT-XX", "XXTT-XX", "XXTT-XX"}},
    {"delete-bar-end-right", 2, 5, true, {"XTT-X", "XTT-X"}},
};

// The before grid asks for the eight diagonal pixels and nothing else. The after grid then sets 22
// pixels to ink, clears the 12 marked X whatever they held, and leaves the 30 marked ? alone.
const NormalisationRule kNormalisationRule = {
    "diag-normalize-8",
    {"T???????", "?T??????", "??T?????", "???T????", "????T???", "?????T??", "??????T?", "???????T"},
    {"TTX?????", "TTTX????", "XTTTX???", "?XTTTX??", "??XTTTX?", "???XTTTX", "????XTTT", "?????XTT"},
};

// Indexed by row, then column: the pixel at x 9, y 0 reads [0][1], which is 1. A half turn leaves
// the table unchanged, but a left-right flip swaps rows 3 and 4.
const uint8_t kDiagonalShoulderMask[8][8] = {
    {0, 1, 0, 0, 0, 0, 1, 0}, {1, 0, 1, 0, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 0, 1, 0}, {0, 0, 1, 0, 1, 1, 0, 0},
    {0, 0, 1, 1, 0, 1, 0, 0}, {0, 1, 0, 1, 1, 0, 1, 0}, {1, 0, 1, 0, 0, 1, 0, 1}, {0, 1, 0, 0, 0, 0, 1, 0},
};

// All twenty colours differ. Reordering them changes which addition gets which colour.
const uint8_t kDebugFillPalette[20][3] = {
    {230, 25, 75},   {60, 180, 75},  {255, 225, 25}, {0, 130, 200},   {245, 130, 48},
    {145, 30, 180},  {70, 240, 240}, {240, 50, 230}, {210, 245, 60},  {250, 190, 212},
    {0, 128, 128},   {220, 190, 255}, {170, 110, 40}, {255, 250, 200}, {128, 0, 0},
    {170, 255, 195}, {128, 128, 0},  {255, 215, 180}, {0, 0, 128},     {128, 128, 128},
};

}  // namespace tavrin::ext::backstitch
