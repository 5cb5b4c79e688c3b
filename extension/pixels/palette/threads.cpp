/*
 * Loads a thread catalogue from two data files, reads a list of owned thread names, and turns
 * colour centres into palette entries that name a thread. The catalogue has to be read first: the
 * owned list and the candidate list hold positions in catalogue.threads, so reordering that vector
 * afterwards would make them point at the wrong threads. Matching gives each centre its nearest
 * candidate and, if classification is asked for, marks it as owned or suggested. Suggested entries
 * may then be swapped for unused owned threads through a minimum-cost assignment. The two readers
 * return 0 on success and a check number on failure.
 */
#include "pixels/palette/threads.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_set>

#include "pixels/colour_space/data_file.hpp"
#include "pixels/palette/centroids.hpp"
#include "pixels/palette/fanout.hpp"

namespace tavrin::ext::palette {
namespace {

// Catalogue check numbers, as the log reports them.
enum : int {
  kColoursOpen = 365,
  kColoursSize = 370,
  kColoursEmpty = 373,
  kColoursRead = 377,
  kNamesOpen = 380,
  kNamesRead = 390,
  kNamesCount = 403,
  kStashUnterminated = 434,
  kStashCount = 439,
};

constexpr double kSampleUnused = -19999999.0;

// A stored colour value must truncate to a 24-bit colour; anything else (NaN,
// infinities, negative or huge values) marks a damaged file.
bool colour_value_ok(double v) noexcept { return std::isfinite(v) && v > -1.0 && v < 16777216.0; }

// B * 65536 + G * 256 + R: the low 24 bits of a colour value.
uint32_t colour_key(const Rgb8& c) noexcept { return uint32_t{c.b} * 65536u + uint32_t{c.g} * 256u + c.r; }

std::string thread_label(const CatalogueThread& t) { return "DMC " + t.number; }

// The threads of `indices` and the search for the one nearest to a colour by
// CIEDE2000 among them (the earliest wins a tie, as in a scan in list order).
struct ThreadSearch {
  // Keeps a reference to the index list, so that list must outlive the search. The Lab values are
  // gathered in the same order.
  ThreadSearch(const ThreadCatalogue& catalogue, const std::vector<std::size_t>& indices)
      : indices(indices), nearest(labs_of(catalogue, indices)) {}
  const std::vector<std::size_t>& indices;
  // Yields a position within the gathered list, which operator() maps back: with indices 0, 2, 5,
  // position 1 means catalogue thread 2.
  NearestDeltaE2000 nearest;

  // The catalogue index of the nearest thread.
  std::size_t operator()(const Lab& lab) const { return indices[static_cast<std::size_t>(nearest(lab))]; }

 private:
  static std::vector<Lab> labs_of(const ThreadCatalogue& catalogue, const std::vector<std::size_t>& indices) {
    std::vector<Lab> labs;
    labs.reserve(indices.size());
    for (const std::size_t i : indices) labs.push_back(catalogue.threads[i].lab);
    return labs;
  }
};

// Replaces value, colour and label together so they keep describing one thread. The status is left
// to the caller.
void take_thread(PaletteEntry& e, const CatalogueThread& t) {
  e.color = t.value;
  e.rgb = t.rgb;
  e.label = thread_label(t);
}

}  // namespace

int ReadThreadCatalogue(ThreadCatalogue& out) {
  // Drops any earlier content. After a failure the catalogue may be partly filled, so it is usable
  // only when 0 is returned.
  out = ThreadCatalogue{};
  std::vector<uint8_t> colours;
  // The file is a plain run of 8-byte doubles, one per thread, so any other size is refused.
  switch (ReadDataFile(kThreadColoursFile, colours, [](uint64_t size) { return size % 8 == 0; })) {
    case DataFileRead::Ok: break;
    case DataFileRead::CannotOpen: return kColoursOpen;
    case DataFileRead::BadSize: return kColoursSize;
    case DataFileRead::ReadFailed: return kColoursRead;
  }
  const std::size_t count = colours.size() / 8;
  if (count == 0) return kColoursEmpty;
  out.threads.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::memcpy(&out.threads[i].value, colours.data() + 8 * i, 8);
    if (!colour_value_ok(out.threads[i].value)) return kColoursSize;
  }

  std::vector<uint8_t> names;
  switch (ReadDataFile(kThreadNamesFile, names, [](uint64_t) { return true; })) {
    case DataFileRead::Ok: break;
    case DataFileRead::CannotOpen: return kNamesOpen;
    case DataFileRead::BadSize:
    case DataFileRead::ReadFailed: return kNamesRead;
  }

  std::size_t taken = 0, pos = 0;
  while (taken < count && pos < names.size()) {
    // Names are separated by zero bytes, and the last one may lack its terminator: "x", zero, "y"
    // gives two names. Names beyond the number of colours are ignored, while too few fail below.
    const void* nul = std::memchr(names.data() + pos, 0, names.size() - pos);
    const std::size_t end = nul ? static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - names.data())
                                : names.size();
    out.threads[taken++].number.assign(reinterpret_cast<const char*>(names.data() + pos), end - pos);
    pos = end + 1;
  }
  if (taken != count) return kNamesCount;

  std::unordered_set<uint32_t> seen;
  for (std::size_t i = 0; i < count; ++i) {
    CatalogueThread& t = out.threads[i];
    t.rgb = SplitColourValue(t.value);
    t.lab = SrgbToLab(t.rgb.r, t.rgb.g, t.rgb.b);
    t.key = colour_key(t.rgb);
    // Of several threads with the same colour, the first becomes the candidate for matching. The
    // others stay in threads, so their names can still be recognised as owned.
    if (seen.insert(t.key).second) out.candidates.push_back(i);
  }
  return 0;
}

int ReadStashNames(const char* names, int32_t count, int32_t bytes, const ThreadCatalogue& catalogue,
                   OwnedThreads& owned, OperationDebugLog& log) {
  owned = OwnedThreads{};
  std::unordered_set<std::string> nameSet;
  std::vector<std::string> distinct;  // first-appearance order, for the log
  int32_t read = 0;
  const std::size_t size = static_cast<std::size_t>(bytes);
  for (std::size_t pos = 0; pos < size;) {
    const void* nul = std::memchr(names + pos, 0, size - pos);
    // Unlike in the catalogue file, the last name must be terminated here as well.
    if (nul == nullptr) return kStashUnterminated;
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(nul) - names);
    std::string name(names + pos, end - pos);
    // Counts repeated names too, because the header count is compared with this total: the same
    // name given twice reads as 2 but adds one distinct name.
    ++read;
    // insert copies the name into the set, so moving it afterwards is fine.
    if (nameSet.insert(name).second) distinct.push_back(std::move(name));
    pos = end + 1;
  }
  if (read != count) {
    log.line("Stash: read %d names, header says %d", read, count);
    return kStashCount;
  }

  std::unordered_set<std::string> found;
  // Walking the catalogue rather than the given names makes the owned list follow catalogue order,
  // however the names were ordered.
  for (std::size_t i = 0; i < catalogue.threads.size(); ++i) {
    const CatalogueThread& t = catalogue.threads[i];
    if (nameSet.count(t.number) == 0) continue;
    found.insert(t.number);
    // Two owned threads of equal colour are both found, but just the first enters the list, so the
    // list can be shorter than the number found.
    if (owned.byKey.emplace(t.key, i).second) owned.list.push_back(i);
  }
  log.line("Stash: %d names given, %zu found in the catalog (%zu distinct owned colors)", count, found.size(),
           owned.list.size());
  for (const std::string& name : distinct) {
    if (found.count(name) == 0) log.line("Stash: name not in catalog: \"%s\"", name.c_str());
  }
  return 0;
}

std::vector<PaletteEntry> MatchCentroidsToThreads(const std::vector<Lab>& centres, const ThreadCatalogue& catalogue,
                                                  const OwnedThreads& owned, const StashRules& rules,
                                                  OperationDebugLog& log) {
  // Each centre's thread is found on its own, so the centres are split over
  // the workers.
  std::vector<PaletteEntry> entries(centres.size());
  // Built once and shared by the workers, each of which writes only the entries of its own range.
  const ThreadSearch nearestCandidate(catalogue, catalogue.candidates);
  RunBlocks(centres.size(), [&](uint64_t, uint64_t begin, uint64_t end) {
    for (uint64_t j = begin; j < end; ++j) {
      PaletteEntry& e = entries[j];
      take_thread(e, catalogue.threads[nearestCandidate(centres[j])]);
      e.xx = e.yy = kSampleUnused;
      e.surfaceIndex = -1.0;
    }
  });
  // Without classification, the nearest candidates are the final answer and no status is set here.
  if (!rules.classify) return entries;

  std::vector<std::size_t> suggested;
  std::optional<ThreadSearch> nearestOwned;
  std::unordered_set<uint32_t> used;
  int stashCount = 0;
  for (std::size_t j = 0; j < entries.size(); ++j) {
    PaletteEntry& e = entries[j];
    const int index = static_cast<int>(j);
    const uint32_t key = colour_key(e.rgb);
    // Ownership is decided by colour, not by name. If the owned thread is another one of the same
    // colour, the label is changed below to the one the user has.
    auto it = owned.byKey.find(key);
    if (it != owned.byKey.end()) {
      e.status = kStash;
      e.label = thread_label(catalogue.threads[it->second]);
      used.insert(key);
      ++stashCount;
      log.line("Centroid %d: %s -> stash", index, e.label.c_str());
      continue;
    }
    e.status = kSuggested;
    suggested.push_back(j);
    if (owned.list.empty()) {
      log.line("Centroid %d: %s -> suggested (no owned threads to compare)", index, e.label.c_str());
    } else {
      // Built on first need, so no search is set up when every centre matches an owned colour.
      if (!nearestOwned) nearestOwned.emplace(catalogue, owned.list);
      const CatalogueThread& near = catalogue.threads[(*nearestOwned)(centres[j])];
      log.line("Centroid %d: %s -> suggested; nearest owned DMC %s at DE00 %.2f (tolerance %.2f, substitutes %s)",
               index, e.label.c_str(), near.number.c_str(), DeltaE2000(centres[j], near.lab), rules.tolerance,
               rules.allowSubstitutes ? "on" : "off");
    }
  }

  std::vector<std::size_t> available;
  for (std::size_t i : owned.list) {
    // Threads already matched directly are held back, so a substitute does not repeat one of them.
    if (used.count(catalogue.threads[i].key) == 0) available.push_back(i);
  }
  int substitutes = 0;
  if (rules.allowSubstitutes && !suggested.empty() && !available.empty()) {
    const std::size_t S = suggested.size(), A = available.size(), cols = A + S;
    // Each suggested row also gets a column of its own to stay unmatched in, which guarantees at
    // least as many columns as rows. With a tolerance of 5, an allowed pair costs at most 5,
    // staying unmatched costs 6 and a refused pair costs 1000000000. The total is minimised, so an
    // entry may get its second-nearest thread, or none.
    std::vector<double> cost(S * cols, rules.tolerance + 1.0);
    std::vector<double> raw(S * A);
    for (std::size_t r = 0; r < S; ++r) {
      for (std::size_t c = 0; c < A; ++c) {
        const double d = DeltaE2000(centres[suggested[r]], catalogue.threads[available[c]].lab);
        raw[r * A + c] = d;
        cost[r * cols + c] = d <= rules.tolerance ? d : 1000000000.0;
      }
    }
    const std::vector<std::size_t> column = MinCostAssignment(cost, S, cols);
    for (std::size_t r = 0; r < S; ++r) {
      const std::size_t c = column[r];
      // A column from A onwards means unmatched. The distance is checked again on the raw value,
      // and the negated comparison turns away NaN as well.
      if (c >= A || !(raw[r * A + c] <= rules.tolerance)) continue;
      PaletteEntry& e = entries[suggested[r]];
      const CatalogueThread& t = catalogue.threads[available[c]];
      // Logged before take_thread, which overwrites the label of the suggested thread.
      log.line("Centroid %d: %s -> substitute DMC %s at DE00 %.2f", static_cast<int>(suggested[r]), e.label.c_str(),
               t.number.c_str(), raw[r * A + c]);
      take_thread(e, t);
      e.status = kSubstitute;
      ++substitutes;
    }
  }
  log.line("Totals: %d stash, %d suggested, %d substitute (of %d centroids)", stashCount,
           static_cast<int>(suggested.size()) - substitutes, substitutes, rules.centroidCount);
  return entries;
}

// Hungarian method: adds one row at a time and finds the cheapest chain of reassignments that
// frees a column for it. For rows (1, 2) and (1, 5), row 1 first takes column 1; adding row 2
// moves row 1 to column 2, for a total of 3 instead of 6. The result gives each row a distinct
// zero-based column.
std::vector<std::size_t> MinCostAssignment(const std::vector<double>& cost, std::size_t rows, std::size_t cols) {
  if (rows > cols || cost.size() != rows * cols) throw std::invalid_argument("assignment matrix");
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Rows and columns count from 1 inside, so that 0 can mean "no row" in p and the starting column
  // in the search.
  auto a = [&](std::size_t i, std::size_t j) { return cost[(i - 1) * cols + (j - 1)]; };
  // u and v are row and column potentials; minv[j] is the smallest reduced cost found so far for
  // reaching column j.
  std::vector<double> u(rows + 1, 0.0), v(cols + 1, 0.0), minv(cols + 1);
  // p[j] is the row holding column j, and way[j] is the column from which j was reached.
  std::vector<std::size_t> p(cols + 1, 0), way(cols + 1, 0);
  std::vector<char> used(cols + 1);
  for (std::size_t i = 1; i <= rows; ++i) {
    // The new row is parked in column 0, where the search starts and the walk back ends.
    p[0] = i;
    std::size_t j0 = 0;
    std::fill(minv.begin(), minv.end(), kInf);
    std::fill(used.begin(), used.end(), 0);
    do {
      used[j0] = 1;
      const std::size_t i0 = p[j0];
      double delta = kInf;
      std::size_t j1 = 0;
      for (std::size_t j = 1; j <= cols; ++j) {
        if (used[j]) continue;
        const double cur = a(i0, j) - u[i0] - v[j];
        if (cur < minv[j]) {
          minv[j] = cur;
          way[j] = j0;
        }
        if (minv[j] < delta) {
          delta = minv[j];
          j1 = j;
        }
      }
      // Only a matrix holding NaN or infinities leaves no column to extend to.
      if (j1 == 0) throw std::invalid_argument("assignment costs");
      // Shifting the potentials by delta keeps the reduced costs of the matched pairs at zero and
      // brings the chosen column to zero, so the next step can extend from it.
      for (std::size_t j = 0; j <= cols; ++j) {
        if (used[j]) {
          u[p[j]] += delta;
          v[j] -= delta;
        } else {
          minv[j] -= delta;
        }
      }
      j0 = j1;
    } while (p[j0] != 0);
    // Follows way back from the free column, handing each column the row of the one before it; the
    // last step gives the new row its place.
    do {
      const std::size_t j1 = way[j0];
      p[j0] = p[j1];
      j0 = j1;
    } while (j0 != 0);
  }
  std::vector<std::size_t> result(rows, 0);
  for (std::size_t j = 1; j <= cols; ++j) {
    // Turns column-to-row into row-to-column and returns to counting from 0; columns without a row
    // are passed over.
    if (p[j] != 0) result[p[j] - 1] = j - 1;
  }
  return result;
}

}  // namespace tavrin::ext::palette
