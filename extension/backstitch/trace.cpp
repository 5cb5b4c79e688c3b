// Candidate tracing between hit nodes: a path pass, the colour vote, a colour
// pass between the end margins and the colour at both node points.
#include "backstitch/trace.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "core/parallel.hpp"

namespace tavrin::ext::backstitch {
namespace {

struct Step {
  int8_t dx, dy;
  int8_t lengthClass;
};

constexpr int class_of(int m) { return m <= 1 ? 0 : m == 2 ? 1 : m <= 4 ? 2 : m <= 8 ? 3 : 4; }

struct StepList {
  Step steps[kStepCount];
  constexpr StepList() : steps() {
    int n = 0;
    for (int dx = 0; dx <= kReach; ++dx) {
      for (int dy = -kReach; dy <= kReach; ++dy) {
        if (dx == 0 && dy <= 0) continue;
        const int m = std::max(dx, dy < 0 ? -dy : dy);
        steps[n++] = {static_cast<int8_t>(dx), static_cast<int8_t>(dy), static_cast<int8_t>(class_of(m))};
      }
    }
  }
};
constexpr StepList kSteps;

struct VoteList {
  // Few colours meet along one candidate; a small array keeps the order in
  // which each was first met.
  std::vector<std::pair<uint32_t, int32_t>> votes;
  void add(uint32_t key) {
    for (auto& v : votes) {
      if (v.first == key) {
        ++v.second;
        return;
      }
    }
    votes.emplace_back(key, 1);
  }
};

enum class Outcome { Accepted, PathBroken, ColourChange };

// The samples' search radius: 1 pixel, but not the pixels exactly 1 away.
// Samples lie on pixel centres of a drawn line's rows or columns, so the two
// neighbours of a missing pixel are exactly 1 from the sample on it; they must
// not bridge the gap.
constexpr double kSampleRadius = 1 - 1e-6;

struct Tester {
  const Picture& picture;
  VoteList votes;
  uint64_t samples = 0;
  // What the path pass found at each sample: the colour key of the nearest
  // inked pixel.
  std::vector<uint32_t> foundColour;

  Outcome test(int32_t nx, int32_t ny, int32_t dx, int32_t dy, Candidate& out, RejectionNote& note) {
    const Point ps = node_point(nx, ny);
    const Point pe = node_point(nx + dx, ny + dy);
    const double L = step_length(dx, dy);
    const int n = std::max(static_cast<int>(std::ceil(2 * L)), 2);
    double maxDeviation = 0;
    votes.votes.clear();
    if (foundColour.size() < static_cast<std::size_t>(n)) {
      foundColour.resize(static_cast<std::size_t>(n));
    }
    for (int k = 1; k < n; ++k) {
      const double t = static_cast<double>(k) / n;
      const Point p = lerp(ps, pe, t);
      const NearestInk hit = nearest_inked(picture, p.x, p.y, kSampleRadius, true, 0);
      ++samples;
      if (!hit.found) {
        note = {nx, ny, nx + dx, ny + dy, p.x, p.y, k - 1, n - 1};
        return Outcome::PathBroken;
      }
      maxDeviation = std::max(maxDeviation, hit.distance);
      const uint32_t key = colour_key(picture.at(hit.x, hit.y));
      foundColour[static_cast<std::size_t>(k)] = key;
      if (t * L >= 2 && (1 - t) * L >= 2) votes.add(key);
    }
    uint32_t colour = 0;
    int32_t best = 0;
    for (const auto& v : votes.votes) {
      if (v.second > best) best = v.second, colour = v.first;
    }
    const double margin = std::min(L / 4, 2.0);
    double gap = 0;
    for (int k = 1; k < n; ++k) {
      const double t = static_cast<double>(k) / n;
      if (margin > t * L || margin > (1 - t) * L) continue;
      ++samples;
      // When the nearest inked pixel of any colour has the line's colour, it
      // is also the nearest of that colour: no second search.
      NearestInk hit;
      if (foundColour[static_cast<std::size_t>(k)] == colour) {
        hit.found = true;
      } else {
        const Point p = lerp(ps, pe, t);
        hit = nearest_inked(picture, p.x, p.y, kSampleRadius, false, colour);
      }
      // The deviation is the path pass's alone: where another colour
      // crosses, the line's own colour is up to a pixel away, and a drawn
      // stitch must not rank behind its own pieces for that.
      if (hit.found) {
        gap = 0;
      } else {
        gap += L / n;
        if (gap > 2.5) return Outcome::ColourChange;
      }
    }
    if (!nearest_inked(picture, ps.x, ps.y, 2, false, colour).found ||
        !nearest_inked(picture, pe.x, pe.y, 2, false, colour).found) {
      return Outcome::ColourChange;
    }
    out = {nx, ny, nx + dx, ny + dy, colour, L, best, static_cast<int32_t>(votes.votes.size()), 0, maxDeviation, 0};
    return Outcome::Accepted;
  }
};

}  // namespace

const char* length_class_label(int lengthClass) noexcept {
  static const char* const kLabels[kLengthClasses] = {"1", "2", "3-4", "5-8", "9+"};
  return kLabels[lengthClass];
}

TraceResult trace_candidates(const Picture& picture, const Lattice& lattice, const TraceBudget& budget) {
  // The hit grid with a margin of kReach empty nodes on every side, so that a
  // step's far node is one offset away without bounds tests.
  const int64_t pitch = int64_t{lattice.columns} + 2 * kReach;
  std::vector<uint8_t> padded(static_cast<std::size_t>(pitch * (int64_t{lattice.rows} + 2 * kReach)), 0);
  for (int64_t ny = 0; ny < lattice.rows; ++ny) {
    std::copy_n(lattice.hit.begin() + ny * lattice.columns, lattice.columns,
                padded.begin() + (ny + kReach) * pitch + kReach);
  }
  std::vector<int64_t> stepOffset(kStepCount);
  for (int i = 0; i < kStepCount; ++i) stepOffset[i] = int64_t{kSteps.steps[i].dy} * pitch + kSteps.steps[i].dx;
  const auto bands = static_cast<std::size_t>(ParallelWorkerCount(int64_t{lattice.rows}));
  std::vector<TraceResult> perBand(bands);
  std::atomic<uint64_t> samples{0}, candidates{0};
  std::atomic<bool> over{false};
  ParallelFor(int64_t{lattice.rows}, FanOut::AllThreads, [&](uint32_t k, int64_t begin, int64_t end) {
    TraceResult& band = perBand[k];
    Tester tester{picture, {}, 0, {}};
    for (int64_t ny = begin; ny < end && !over.load(std::memory_order_relaxed); ++ny) {
      const uint8_t* hitRow = padded.data() + (ny + kReach) * pitch + kReach;
      for (int32_t nx = 0; nx < lattice.columns && !over.load(std::memory_order_relaxed); ++nx) {
        if (hitRow[nx] == 0) continue;
        const uint8_t* here = hitRow + nx;
        const uint64_t samplesBefore = tester.samples;
        const std::size_t candidatesBefore = band.candidates.size();
        for (int i = 0; i < kStepCount; ++i) {
          if (here[stepOffset[i]] == 0) continue;
          const Step& s = kSteps.steps[i];
          ClassCounters& c = band.counters[s.lengthClass];
          ++c.tried;
          Candidate cand;
          RejectionNote note;
          switch (tester.test(nx, static_cast<int32_t>(ny), s.dx, s.dy, cand, note)) {
            case Outcome::Accepted:
              ++c.accepted;
              band.candidates.push_back(cand);
              break;
            case Outcome::PathBroken:
              ++c.pathBroken;
              if (s.lengthClass <= 1 && band.notes.size() < kMaxRejectionNotes) band.notes.push_back(note);
              break;
            case Outcome::ColourChange:
              ++c.colourChanges;
              break;
          }
        }
        // The totals only grow, so whether they pass the budget does not
        // depend on how the rows were split.
        const uint64_t ds = tester.samples - samplesBefore, dn = band.candidates.size() - candidatesBefore;
        const uint64_t s = samples.fetch_add(ds, std::memory_order_relaxed) + ds;
        const uint64_t n = candidates.fetch_add(dn, std::memory_order_relaxed) + dn;
        if (s > budget.maxSamples || n > budget.maxCandidates) over.store(true);
      }
    }
  });

  TraceResult result;
  if (over.load()) {
    result.overBudget = true;
    return result;
  }
  std::size_t total = 0;
  for (const TraceResult& b : perBand) total += b.candidates.size();
  result.candidates.reserve(total);
  for (TraceResult& b : perBand) {
    result.candidates.insert(result.candidates.end(), b.candidates.begin(), b.candidates.end());
    b.candidates = {};
    for (int i = 0; i < kLengthClasses; ++i) {
      result.counters[i].tried += b.counters[i].tried;
      result.counters[i].accepted += b.counters[i].accepted;
      result.counters[i].pathBroken += b.counters[i].pathBroken;
      result.counters[i].colourChanges += b.counters[i].colourChanges;
    }
    for (const RejectionNote& n : b.notes) {
      if (result.notes.size() < kMaxRejectionNotes) result.notes.push_back(n);
    }
  }
  return result;
}

}  // namespace tavrin::ext::backstitch
