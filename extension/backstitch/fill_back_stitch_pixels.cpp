// Repairs the rasterised lines of a back-stitch picture in place with the
// fill rule catalogue; every pixel a rule adds takes that rule's debug colour.
#include <atomic>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "api/backstitch.h"
#include "backstitch/fill_rules.hpp"
#include "backstitch/alpha_bits.hpp"
#include "core/args.hpp"
#include "core/debug_log.hpp"
#include "core/export.hpp"
#include "core/parallel.hpp"
#include "core/worker_pool.hpp"

using namespace tavrin::ext;
using namespace tavrin::ext::backstitch;

namespace {

// Runs a rule catalogue over the caller's RGBA picture and returns how many pixel changes the
// counted passes made. FillBackStitchPixels checks the arguments, then sends the rules through one
// Filler in a fixed order: normalisation, centred fills repeated until a round adds nothing,
// anchored fills, the bar pass, deletions, and the anchored rules held back. Within a pass,
// workers collect targets per band of rows and the calling thread writes them afterwards. Matches
// are decided on alpha bits that mirror the picture, so a change of a pixel's alpha has to be
// followed by an update there.
struct Colour {
  uint8_t r, g, b;
};

// Applies rules to the live picture. Every application first collects the
// targets of all matches, reading the picture as it was before the
// application, and only then writes them, so no separate snapshot copy is
// needed for the matches not to see each other's changes.
class Filler {
 public:
  Filler(uint8_t* pixels, int32_t width, int32_t height)
      : px_(pixels), w_(width), h_(height), alpha_(pixels, width, height) {}

  uint64_t apply(const OrientedRule& rule) {
    switch (rule.family) {
      case RuleFamily::Normalisation: return apply_normalisation(rule);
      case RuleFamily::Centred:
      case RuleFamily::Anchored: return apply_fill(rule);
      case RuleFamily::Deletion: return apply_deletion(rule);
    }
    return 0;
  }
  void left_edge_bars();

 private:
  uint8_t* at(int64_t x, int64_t y) const { return px_ + (static_cast<std::size_t>(y) * w_ + x) * 4; }
  bool inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
  // Alpha 255, and alpha 0 or outside the picture, from the alpha bits.
  bool ink(int64_t x, int64_t y) const { return inside(x, y) && alpha_.opaque(x, y); }
  // Ink and empty are not opposites: a pixel with alpha 128 is neither, so it fails both kinds of
  // requirement. Outside the picture nothing is ink and everything counts as empty.
  bool empty_or_outside(int64_t x, int64_t y) const { return !inside(x, y) || !alpha_.nonzero(x, y); }
  std::size_t index(int64_t x, int64_t y) const { return static_cast<std::size_t>(y) * w_ + x; }

  bool requirements(const OrientedRule& rule, int64_t x, int64_t y) const {
    for (const Offset& o : rule.ink) {
      if (!ink(x + o.dx, y + o.dy)) return false;
    }
    for (const Offset& o : rule.empty) {
      if (!empty_or_outside(x + o.dx, y + o.dy)) return false;
    }
    return true;
  }

  // Runs match(x, y, targets) for every anchor, rows split over workers; the
  // bands' targets come back in band order. With a gate, a pixel every match
  // needs at alpha 255, only the anchors whose gate pixel has it are tried.
  template <class Match>
  std::vector<std::vector<std::size_t>> collect(const Offset* gate, Match&& match) {
    // Worker k appends to list k alone, so no lock is needed; there must be at least as many lists
    // as ParallelFor has workers.
    std::vector<std::vector<std::size_t>> bands(static_cast<std::size_t>(ParallelWorkerCount(int64_t{h_})));
    std::atomic<bool> failed{false};
    ParallelFor(pool_, int64_t{h_}, [&](uint32_t k, int64_t begin, int64_t end) {
      try {
        for (int64_t y = begin; y < end; ++y) {
          if (gate == nullptr) {
            for (int64_t x = 0; x < w_; ++x) match(x, y, bands[k]);
            continue;
          }
          const int64_t gy = y + gate->dy;
          if (gy < 0 || gy >= h_) continue;
          alpha_.for_each_opaque_in_row(gy, [&](int64_t gx) {
            // Goes back from the gate pixel to its anchor: with dx = 2, an opaque pixel at 10
            // leads to anchor 8.
            const int64_t x = gx - gate->dx;
            if (x >= 0 && x < w_) match(x, y, bands[k]);
          });
        }
      } catch (...) {
        failed = true;
      }
    });
    // Thrown before any target is written, so a rule that fails here leaves the picture as it
    // found it.
    if (failed) throw std::bad_alloc();
    return bands;
  }

  Colour colour_of(const std::string& name) {
    // Rules whose names share the part before the first space share a colour. New parts are
    // numbered in order of first use, and the 21st takes the first colour again.
    const std::string base = name.substr(0, name.find(' '));
    const auto [it, added] = palette_.try_emplace(base, static_cast<int>(palette_.size()));
    const uint8_t* c = kDebugFillPalette[it->second % 20];
    return {c[0], c[1], c[2]};
  }

  uint64_t clear(const std::vector<std::vector<std::size_t>>& bands) {
    uint64_t count = 0;
    for (const auto& band : bands) {
      for (std::size_t i : band) {
        uint8_t* p = px_ + i * 4;
        // The alpha test makes a pixel collected twice count once. Its colour bytes stay as they
        // are.
        if (p[3] != 0) ++count, p[3] = 0, alpha_.update(i, 0);
      }
    }
    return count;
  }

  // The first pixel a rule needs inked, if any.
  static const Offset* gate_of(const OrientedRule& rule) { return rule.ink.empty() ? nullptr : &rule.ink.front(); }

  uint64_t apply_fill(const OrientedRule& rule) {
    const Colour c = colour_of(rule.name);
    const bool anchored = rule.family == RuleFamily::Anchored;
    static constexpr Offset kAnchor{0, 0};
    const auto bands = collect(&kAnchor, [&](int64_t x, int64_t y, std::vector<std::size_t>& out) {
      if (!alpha_.opaque(x, y)) return;
      if (anchored) {
        if (!rule.corner.none() && ((x & 7) != rule.corner.x || (y & 7) != rule.corner.y)) return;
        if (rule.rowCondition >= 0 && (y & 7) != rule.rowCondition) return;
      }
      if (!requirements(rule, x, y)) return;
      if (anchored && rule.mask) {
        // For an anchored rule, one masked-out target inside the picture rejects the whole match;
        // a centred rule loses just that target.
        for (const Offset& o : rule.fill) {
          const int64_t tx = x + o.dx, ty = y + o.dy;
          if (inside(tx, ty) && kDiagonalShoulderMask[ty & 7][tx & 7] == 0) return;
        }
      }
      for (const Offset& o : rule.fill) {
        const int64_t tx = x + o.dx, ty = y + o.dy;
        if (!inside(tx, ty)) continue;
        if (!anchored && rule.mask && kDiagonalShoulderMask[ty & 7][tx & 7] == 0) continue;
        out.push_back(index(tx, ty));
      }
    });
    // Targets already ink are left alone and a target collected twice
    // counts once.
    uint64_t count = 0;
    for (const auto& band : bands) {
      for (std::size_t i : band) {
        uint8_t* p = px_ + i * 4;
        if (p[3] == 255) continue;
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        alpha_.update(i, 255);
        ++count;
      }
    }
    return count;
  }

  uint64_t apply_deletion(const OrientedRule& rule) {
    const auto bands = collect(gate_of(rule), [&](int64_t x, int64_t y, std::vector<std::size_t>& out) {
      // The erase targets are pushed without a bounds test, so this size test has to keep them
      // inside; it relies on their offsets lying within rows x cols.
      if (x + rule.cols > w_ || y + rule.rows > h_ || !requirements(rule, x, y)) return;
      for (const Offset& o : rule.erase) {
        const int64_t tx = x + o.dx;
        // Spares the first and last column of an 8-pixel cell: of columns 15, 16 and 17 only 17 is
        // cleared.
        if (rule.keepCellEdges && ((tx & 7) == 0 || (tx & 7) == 7)) continue;
        out.push_back(index(tx, y + o.dy));
      }
    });
    return clear(bands);
  }

  uint64_t apply_normalisation(const OrientedRule& rule) {
    const Colour c = colour_of(rule.name);
    const int column = rule.mirrored ? 7 : 0;
    const auto fills = collect(gate_of(rule), [&](int64_t x, int64_t y, std::vector<std::size_t>& out) {
      // The anchor has to be in the top row of a cell, in its first column or, for a mirrored
      // rule, its last.
      if ((y & 7) != 0 || (x & 7) != column) return;
      for (const Offset& o : rule.ink) {
        if (!ink(x + o.dx, y + o.dy)) return;
      }
      for (const Offset& o : rule.fill) {
        if (inside(x + o.dx, y + o.dy)) out.push_back(index(x + o.dx, y + o.dy));
      }
      // The clear targets go in the same list behind a marker bit.
      for (const Offset& o : rule.clear) {
        if (inside(x + o.dx, y + o.dy)) out.push_back(index(x + o.dx, y + o.dy) | kClearBit);
      }
    });
    uint64_t count = 0;
    // Clears go first, over all bands, so a pixel that one match clears and another fills ends up
    // inked.
    for (const auto& list : fills) {
      for (std::size_t i : list) {
        if ((i & kClearBit) == 0) continue;
        uint8_t* p = px_ + (i & ~kClearBit) * 4;
        if (p[3] != 0) ++count, p[3] = 0, alpha_.update(i & ~kClearBit, 0);
      }
    }
    for (const auto& list : fills) {
      for (std::size_t i : list) {
        if ((i & kClearBit) != 0) continue;
        uint8_t* p = px_ + i * 4;
        // An already opaque target takes the rule's colour without being counted, whereas
        // apply_fill leaves it alone.
        if (p[3] != 255) ++count;
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        alpha_.update(i, 255);
      }
    }
    return count;
  }

  // Two 32-bit sides multiply to less than 2^62, so bit 63 is free in a 64-bit index.
  static constexpr std::size_t kClearBit = std::size_t{1} << 63;

  uint8_t* px_;
  int32_t w_, h_;
  AlphaBits alpha_;
  std::map<std::string, int> palette_;
  // The threads of every rule application, started once for the call.
  WorkerPool pool_;
};

// Finds bars two pixels wide that start on a cell's first column, four rows at a time, and copies
// columns x and x + 1 to x - 1 and x. With x = 16, column 15 takes the value of 16 and 16 that of
// 17, while 17 is not written.
void Filler::left_edge_bars() {
  // Each move carries the values its pixels had before the pass.
  struct Move {
    std::size_t left;  // pixel x - 1 of a row
    uint32_t fromX, fromX1;
  };
  std::vector<std::vector<Move>> bands(static_cast<std::size_t>(ParallelWorkerCount(int64_t{h_})));
  std::atomic<bool> failed{false};
  ParallelFor(pool_, int64_t{h_}, [&](uint32_t k, int64_t begin, int64_t end) {
    try {
      for (int64_t y = begin; y < end && y + 3 < h_; ++y) {
        // Every match has alpha 255 at (x, y).
        alpha_.for_each_opaque_in_row(y, [&](int64_t x) {
          // Column x - 1 is written, so the first cell is left out, and x + 3 has to exist for the
          // empty test.
          if ((x & 7) != 0 || x < 8 || x + 3 >= w_) return;
          bool match = true;
          for (int64_t r = y; r < y + 4 && match; ++r) {
            match = alpha_.opaque(x, r) && alpha_.opaque(x + 1, r) && !alpha_.nonzero(x + 2, r) &&
                    !alpha_.nonzero(x + 3, r) && !alpha_.nonzero(x - 1, r);
          }
          if (!match) return;
          // A bar of 6 rows matches at three heights, so its middle rows are collected repeatedly.
          // The values are read before the pass writes anything, so the repeated writes agree.
          for (int64_t r = y; r < y + 4; ++r) {
            uint32_t a, b;
            std::memcpy(&a, at(x, r), 4);
            std::memcpy(&b, at(x + 1, r), 4);
            bands[k].push_back({index(x - 1, r), a, b});
          }
        });
      }
    } catch (...) {
      failed = true;
    }
  });
  if (failed) throw std::bad_alloc();
  for (const auto& band : bands) {
    for (const Move& m : band) {
      std::memcpy(px_ + m.left * 4, &m.fromX, 4);
      std::memcpy(px_ + (m.left + 1) * 4, &m.fromX1, 4);
      alpha_.update(m.left, px_[m.left * 4 + 3]);
      alpha_.update(m.left + 1, px_[(m.left + 1) * 4 + 3]);
    }
  }
}

}  // namespace

TAVRIN_EXPORT double FillBackStitchPixels(void* params, void* pixels) {
  return guarded(-1, [&]() -> double {
    const Block block(params);
    if (block.null() || pixels == nullptr) return -1;
    const int32_t width = block.i32(TAVRIN_BS_FILL_WIDTH), height = block.i32(TAVRIN_BS_FILL_HEIGHT);
    if (width < 1 || height < 1 || width > TAVRIN_BS_FILL_MAX_SIDE || height > TAVRIN_BS_FILL_MAX_SIDE) return -1;
    const FillRuleSet rules = expand_fill_rules();
    {
      OperationDebugLog log;
      log.open_truncate(TAVRIN_BS_FILL_LOG, "debugColors flag: 1 -- debug fill colors are ON for this run");
    }
    Filler filler(static_cast<uint8_t*>(pixels), width, height);
    uint64_t count = 0;
    for (const OrientedRule& r : rules.normalisation) count += filler.apply(r);
    // A fill can complete the pattern of another rule, so rounds go on until one adds nothing.
    // This ends because a counted fill turns a pixel opaque and fills do not undo that.
    for (uint64_t added = 1; added > 0;) {
      added = 0;
      for (const OrientedRule& r : rules.centred) added += filler.apply(r);
      count += added;
    }
    const auto lateRule = [](const OrientedRule& r) { return r.name.rfind("bar-thicken-7row", 0) == 0; };
    for (const OrientedRule& r : rules.anchored) {
      if (!lateRule(r)) count += filler.apply(r);
    }
    // Neither this pass nor the deletions enter the returned count. The rules held back come last
    // and so match against the picture that both have changed.
    filler.left_edge_bars();
    for (const OrientedRule& r : rules.deletion) filler.apply(r);
    for (const OrientedRule& r : rules.anchored) {
      if (lateRule(r)) count += filler.apply(r);
    }
    return static_cast<double>(count);
  });
}
