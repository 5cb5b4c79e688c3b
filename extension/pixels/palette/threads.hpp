#pragma once
// The thread stage of palette generation: the DMC catalogue files, the user's
// stash list, snapping cluster centres to catalogue threads and replacing
// suggested threads by owned ones through a minimum-cost assignment.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/palette.h"
#include "core/debug_log.hpp"
#include "pixels/colour_space/colour_space.hpp"
#include "pixels/palette/entry.hpp"

namespace tavrin::ext::palette {

inline constexpr const char* kThreadColoursFile = TAVRIN_PALETTE_THREAD_COLOURS_FILE;
inline constexpr const char* kThreadNamesFile = TAVRIN_PALETTE_THREAD_NAMES_FILE;

struct CatalogueThread {
  double value = 0;  // the colour value exactly as stored
  Rgb8 rgb;
  Lab lab;           // by formula
  uint32_t key = 0;  // low 24 bits of the colour value
  std::string number;
};

struct ThreadCatalogue {
  std::vector<CatalogueThread> threads;
  // The first catalogue index of every distinct colour, in catalogue order.
  std::vector<std::size_t> candidates;
};

// Reads both catalogue files from the current folder. Returns 0, or the number
// of the failed check.
int ReadThreadCatalogue(ThreadCatalogue& out);

struct OwnedThreads {
  std::unordered_map<uint32_t, std::size_t> byKey;  // colour key -> first owned catalogue index
  std::vector<std::size_t> list;                    // one per owned colour, catalogue order
};

// Reads the stash list (count NUL-terminated names in `bytes` bytes) and
// derives the owned threads. Returns 0, or the number of the failed check.
int ReadStashNames(const char* names, int32_t count, int32_t bytes, const ThreadCatalogue& catalogue,
                   OwnedThreads& owned, OperationDebugLog& log);

struct StashRules {
  bool classify = false;  // long request block: set every entry against the stash
  bool allowSubstitutes = false;
  double tolerance = 0;
  int32_t centroidCount = 0;
};

// One entry per centre, in centre order: the nearest candidate thread by
// CIEDE2000, classified and substituted when rules.classify is set.
std::vector<PaletteEntry> MatchCentroidsToThreads(const std::vector<Lab>& centres, const ThreadCatalogue& catalogue,
                                                  const OwnedThreads& owned, const StashRules& rules,
                                                  OperationDebugLog& log);

// For a rows x cols cost matrix (row-major, rows <= cols), a distinct column
// for every row with the smallest total cost; ties go to the lowest column.
std::vector<std::size_t> MinCostAssignment(const std::vector<double>& cost, std::size_t rows, std::size_t cols);

}  // namespace tavrin::ext::palette
