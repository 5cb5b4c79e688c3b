// The hit grid and the ink census, in one row-split pass over the picture.
#include "backstitch/lattice.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <unordered_map>

#include "backstitch/fan_out.hpp"

namespace tavrin::ext::backstitch {

namespace {

constexpr int band_of_alpha(int a) {
  return a == 0 ? 0 : a < 64 ? 1 : a < 128 ? 2 : a < 254 ? 3 : a == 254 ? 4 : 5;
}

struct BandCensus {
  uint64_t alphaBands[6] = {};
  uint64_t inked = 0;
  int32_t minX = INT32_MAX, maxX = -1, minY = INT32_MAX, maxY = -1;
  int32_t firstX = -1, firstY = -1;
  uint64_t xMod8[8] = {};
  uint64_t yMod8[8] = {};
  std::unordered_map<uint32_t, uint64_t> colours;
  uint64_t horizontalRuns[17] = {};
  uint64_t verticalRuns[17] = {};  // runs that neither start at the band's top nor reach its bottom
  std::vector<int32_t> prefix;     // inked rows from the band's top, per column
  std::vector<int32_t> suffix;     // inked rows up to the band's bottom, per column
  int32_t rows = 0;
  std::size_t gatheredBefore = 0;  // colour keys added to the bands' count so far
};

inline void count_run(uint64_t* runs, int64_t length) { ++runs[length >= 16 ? 16 : length]; }

// Whether the alpha bytes of eight RGBA pixels are all 0.
inline bool all_clear(const uint8_t* p) noexcept {
  uint64_t w[4];
  std::memcpy(w, p, sizeof w);
  return ((w[0] | w[1] | w[2] | w[3]) & 0xFF000000FF000000u) == 0;
}

// Scans rows y0 .. y1 - 1: their ink bits (the rows are cleared first), the
// band's census and, while `gathered` (the keys gathered by all bands) stays
// within what the colour store holds, the colour keys of its inked pixels.
void scan_band(const Picture& picture, int32_t y0, int32_t y1, InkBits& ink, BandCensus& band,
               std::vector<uint32_t>& keys, std::atomic<uint64_t>& gathered) {
  keys.clear();
  bool gathering = gathered.load(std::memory_order_relaxed) <= InkBits::kMostStoredColours;
  const int32_t w = picture.width;
  for (int32_t y = y0; y < y1; ++y) std::memset(ink.row(y), 0, ink.pitch);
  band.prefix.assign(static_cast<std::size_t>(w), 0);
  band.suffix.assign(static_cast<std::size_t>(w), 0);
  std::vector<int32_t> current(static_cast<std::size_t>(w), 0);
  uint32_t lastKey = 0;
  uint64_t* lastCount = nullptr;
  uint64_t zeros = 0;
  for (int32_t y = y0; y < y1; ++y) {
    const uint8_t* row = picture.at(0, y);
    uint8_t* bits = ink.row(y);
    // The ink bits of the row above within the band: a column there holds
    // an open vertical run exactly when its bit is set.
    const uint8_t* above = y > y0 ? ink.row(y - 1) : nullptr;
    const int32_t rowsAbove = y - y0;
    int64_t run = 0;
    for (int32_t x = 0; x < w;) {
      // Most of a back-stitch layer is empty: eight clear pixels that close
      // no run are counted at once.
      if ((x & 7) == 0 && x + 8 <= w && run == 0 && (above == nullptr || above[(x + InkBits::kPad) >> 3] == 0) &&
          all_clear(row + static_cast<std::size_t>(x) * 4)) {
        zeros += 8;
        x += 8;
        continue;
      }
      const uint8_t* p = row + static_cast<std::size_t>(x) * 4;
      const int a = p[3];
      int32_t& vertical = current[static_cast<std::size_t>(x)];
      if (a == 0 && vertical == 0 && run == 0) {
        ++zeros;
        ++x;
        continue;
      }
      ++band.alphaBands[band_of_alpha(a)];
      if (a < kInkAlpha) {
        if (run > 0) count_run(band.horizontalRuns, run), run = 0;
        if (vertical > 0) {
          if (vertical == rowsAbove) {
            band.prefix[static_cast<std::size_t>(x)] = vertical;
          } else {
            count_run(band.verticalRuns, vertical);
          }
          vertical = 0;
        }
        ++x;
        continue;
      }
      InkBits::set(bits, x);
      ++run;
      ++vertical;
      if (band.firstY < 0) band.firstX = x, band.firstY = y;
      ++band.inked;
      band.minX = std::min(band.minX, x);
      band.maxX = std::max(band.maxX, x);
      band.minY = std::min(band.minY, y);
      band.maxY = y;
      ++band.xMod8[x & 7];
      ++band.yMod8[y & 7];
      const uint32_t key = colour_key(p);
      if (lastCount == nullptr || key != lastKey) {
        lastKey = key;
        lastCount = &band.colours[key];
      }
      ++*lastCount;
      if (gathering) keys.push_back(key);
      ++x;
    }
    if (run > 0) count_run(band.horizontalRuns, run);
    if (gathering && !keys.empty()) {
      // Past the store's room no store is made: the bands stop gathering.
      const uint64_t added = keys.size() - band.gatheredBefore;
      band.gatheredBefore = keys.size();
      if (gathered.fetch_add(added, std::memory_order_relaxed) + added > InkBits::kMostStoredColours) gathering = false;
    }
  }
  band.alphaBands[0] += zeros;
  const int32_t rows = y1 - y0;
  band.rows = rows;
  for (int32_t x = 0; x < w; ++x) {
    const int32_t v = current[static_cast<std::size_t>(x)];
    if (v == 0) continue;
    if (v == rows) band.prefix[static_cast<std::size_t>(x)] = rows;
    band.suffix[static_cast<std::size_t>(x)] = v;
  }
}

// The colour store of the ink bits (see InkBits): room for it, and where
// each band of rows of the scan puts its inked pixels' colours (the bands'
// pixels come one after the other); empty when the picture has none or too
// many to store.
std::vector<uint64_t> prepare_colours(const Picture& picture, const std::vector<BandCensus>& bands, uint64_t inked,
                                      InkBits& ink) {
  if (inked == 0 || inked > InkBits::kMostStoredColours) {
    ink.colours.clear();
    return {};
  }
  ink.wordsPerRow = (static_cast<std::size_t>(picture.width) + 2 * InkBits::kPad + 63) / 64;
  const std::size_t words = ink.wordsPerRow * static_cast<std::size_t>(picture.height);
  if (words > ink.firstOfWordCapacity || words < ink.firstOfWordCapacity / 4) {
    ink.firstOfWord.reset();
    ink.firstOfWordCapacity = 0;
    ink.firstOfWord.reset(new uint32_t[words]);
    ink.firstOfWordCapacity = words;
  }
  // Every entry is written by the bands: the store of an earlier call is
  // resized in place.
  if (ink.colours.capacity() / 4 > inked) std::vector<uint32_t>().swap(ink.colours);
  ink.colours.resize(inked);
  std::vector<uint64_t> firstOfBand(bands.size(), 0);
  for (std::size_t k = 1; k < bands.size(); ++k) firstOfBand[k] = firstOfBand[k - 1] + bands[k - 1].inked;
  return firstOfBand;
}

// The store's part of rows y0 .. y1 - 1, from index `next` on: the keys
// the scan gathered for them, and each word's first index.
void store_colours(const std::vector<uint32_t>& keys, int64_t y0, int64_t y1, uint64_t next, InkBits& ink) {
  std::copy(keys.begin(), keys.end(), ink.colours.begin() + static_cast<std::ptrdiff_t>(next));
  for (int64_t y = y0; y < y1; ++y) {
    const uint8_t* bits = ink.row(y);
    uint32_t* first = ink.firstOfWord.get() + static_cast<std::size_t>(y) * ink.wordsPerRow;
    for (std::size_t i = 0; i < ink.wordsPerRow; ++i) {
      uint64_t w;
      std::memcpy(&w, bits + 8 * i, sizeof w);
      first[i] = static_cast<uint32_t>(next);
      if (w != 0) next += InkBits::bit_count(w);
    }
  }
}

// Node counts of a band of node rows.
struct NodeCounts {
  uint64_t nodeInk[3][5] = {};
  uint64_t hit = 0;
};

// The hit grid of node rows ny0 .. ny1 - 1. Node row ny reads pixel rows
// 4 ny - 1 and 4 ny, the pixel columns 4 nx - 1 and 4 nx (bits outside the
// picture are clear): 14 nodes from one load of 56 bits of each row, their
// inked pixels counted in a nibble each.
void hit_rows(const InkBits& ink, int32_t columns, int64_t ny0, int64_t ny1, uint8_t* hit, NodeCounts& counts) {
  constexpr int kNodes = 14;
  constexpr uint64_t kNibbles = 0x11111111111111u;  // bit 0 of each node's nibble
  // Nodes by column parity and inked pixel count, 12 bits a count, added
  // to the totals before any can overflow.
  constexpr int64_t kFlushBlocks = 256;
  for (int64_t ny = ny0; ny < ny1; ++ny) {
    uint8_t* row = hit + ny * columns;
    const int64_t ya = 4 * ny - 1, yb = 4 * ny;
    const bool hasA = ya >= 0 && ya < ink.height, hasB = yb < ink.height;
    uint64_t tally[2] = {0, 0};
    const auto flush = [&] {
      for (int p = 0; p < 2; ++p) {
        for (int c = 0; c <= 4; ++c) {
          const uint64_t n = (tally[p] >> (12 * c)) & 4095;
          counts.nodeInk[p + (ny & 1)][c] += n;
          if (c >= 1) counts.hit += n;
        }
        tally[p] = 0;
      }
    };
    int64_t blocks = 0;
    for (int64_t nx0 = 0; nx0 < columns; nx0 += kNodes) {
      const uint64_t a = hasA ? ink.bits(4 * nx0 - 1, ya, 4 * kNodes) : 0;
      const uint64_t b = hasB ? ink.bits(4 * nx0 - 1, yb, 4 * kNodes) : 0;
      const uint64_t inked = (a & kNibbles) + ((a >> 1) & kNibbles) + (b & kNibbles) + ((b >> 1) & kNibbles);
      const int64_t m = std::min<int64_t>(kNodes, columns - nx0);
      for (int64_t j = 0; j < m; ++j) {
        const auto c = static_cast<unsigned>((inked >> (4 * j)) & 15);
        tally[(nx0 + j) & 1] += uint64_t{1} << (12 * c);
        row[nx0 + j] = c != 0;
      }
      if (++blocks == kFlushBlocks) flush(), blocks = 0;
    }
    flush();
  }
}

}  // namespace

Lattice scan_picture(const Picture& picture, InkCensus& census, WorkerPool* pool) {
  Lattice lattice;
  scan_picture(picture, census, lattice, pool);
  return lattice;
}

void scan_picture(const Picture& picture, InkCensus& census, Lattice& lattice, WorkerPool* pool) {
  lattice.columns = picture.width / 4 + 1;
  lattice.rows = picture.height / 4 + 1;
  const std::size_t nodes = static_cast<std::size_t>(lattice.columns) * static_cast<std::size_t>(lattice.rows);
  // Bands of rows, several per worker, that the workers take in turn: a
  // worker that starts late or runs slowly holds up no more than its band.
  constexpr int64_t kBandsPerWorker = 4;
  const auto bandCount = std::min<int64_t>(
      picture.height, static_cast<int64_t>(ParallelWorkerCount(int64_t{picture.height})) * kBandsPerWorker);
  const auto bands = static_cast<std::size_t>(bandCount);
  const auto rows_of = [&](int64_t k) {
    return std::pair{k * picture.height / bandCount, (k + 1) * picture.height / bandCount};
  };
  timeline_mark("scan setup");
  std::vector<BandCensus> perBand(bands);
  lattice.ink.allocate(picture.width, picture.height);
  lattice.scanColours.resize(bands);
  std::atomic<uint64_t> gathered{0};
  timeline_mark("scan");
  std::atomic<bool> outOfMemory{false};
  fan_out_in_turn(pool, bandCount, [&](int64_t k) {
    const auto [begin, end] = rows_of(k);
    if (begin >= end) return;
    try {
      // Filled here and moved to their places at the end: the bands'
      // records and key lists share cache lines.
      BandCensus band;
      std::vector<uint32_t> keys = std::move(lattice.scanColours[static_cast<std::size_t>(k)]);
      scan_band(picture, static_cast<int32_t>(begin), static_cast<int32_t>(end), lattice.ink, band, keys, gathered);
      perBand[static_cast<std::size_t>(k)] = std::move(band);
      lattice.scanColours[static_cast<std::size_t>(k)] = std::move(keys);
    } catch (const std::bad_alloc&) {
      outOfMemory.store(true);
    }
  });
  if (outOfMemory.load()) throw std::bad_alloc();

  timeline_mark("census join");
  census = InkCensus{};
  census.minX = census.minY = INT32_MAX;
  census.maxX = census.maxY = -1;
  std::unordered_map<uint32_t, uint64_t> colours;
  const auto columns = static_cast<std::size_t>(picture.width);
  for (const BandCensus& b : perBand) {
    if (b.prefix.empty()) continue;  // a band without rows
    for (int i = 0; i < 6; ++i) census.alphaBands[i] += b.alphaBands[i];
    census.inked += b.inked;
    if (census.firstY < 0 && b.firstY >= 0) census.firstX = b.firstX, census.firstY = b.firstY;
    census.minX = std::min(census.minX, b.minX);
    census.maxX = std::max(census.maxX, b.maxX);
    census.minY = std::min(census.minY, b.minY);
    census.maxY = std::max(census.maxY, b.maxY);
    for (int i = 0; i < 8; ++i) census.xMod8[i] += b.xMod8[i], census.yMod8[i] += b.yMod8[i];
    for (const auto& [key, count] : b.colours) colours[key] += count;
    for (int i = 0; i < 17; ++i) {
      census.horizontalRuns[i] += b.horizontalRuns[i];
      census.verticalRuns[i] += b.verticalRuns[i];
    }
  }
  // Vertical runs that cross band edges, joined in band order (band by
  // band, each column's open run carried down), by runs of columns that the
  // workers take in turn.
  constexpr std::size_t kColumnRun = 512;
  struct RunCounts {
    uint64_t runs[17] = {};
  };
  std::vector<RunCounts> perColumns((columns + kColumnRun - 1) / kColumnRun);
  fan_out_in_turn(pool, static_cast<int64_t>(perColumns.size()), [&](int64_t part) {
    const std::size_t x0 = static_cast<std::size_t>(part) * kColumnRun, x1 = std::min(columns, x0 + kColumnRun);
    uint64_t* counts = perColumns[static_cast<std::size_t>(part)].runs;
    int64_t open[kColumnRun] = {};
    for (const BandCensus& b : perBand) {
      if (b.prefix.empty()) continue;
      for (std::size_t x = x0; x < x1; ++x) {
        int64_t& run = open[x - x0];
        if (b.prefix[x] == b.rows) {
          run += b.rows;
          continue;
        }
        run += b.prefix[x];
        if (run > 0) count_run(counts, run);
        run = b.suffix[x];
      }
    }
    for (std::size_t x = x0; x < x1; ++x) {
      if (open[x - x0] > 0) count_run(counts, open[x - x0]);
    }
  });
  for (const RunCounts& c : perColumns) {
    for (int i = 0; i < 17; ++i) census.verticalRuns[i] += c.runs[i];
  }
  census.colours.assign(colours.begin(), colours.end());
  std::sort(census.colours.begin(), census.colours.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  if (census.inked == 0) census.minX = census.maxX = census.minY = census.maxY = 0;

  // With the ink bits complete: the colour store and the hit grid, in the
  // scan's bands of rows; node row ny reads pixel rows 4 ny - 1 and 4 ny, and
  // goes with the band of row 4 ny (the last band takes the rows below).
  timeline_mark("colour store setup");
  const std::vector<uint64_t> firstColour = prepare_colours(picture, perBand, census.inked, lattice.ink);
  // Every node is written by the bands: the grid of an earlier call is
  // resized in place.
  if (lattice.hit.capacity() / 4 > nodes) std::vector<uint8_t>().swap(lattice.hit);
  lattice.hit.resize(nodes);
  std::vector<NodeCounts> perRows(bands);
  timeline_mark("hit grid");
  fan_out_in_turn(pool, bandCount, [&](int64_t k) {
    const auto [begin, end] = rows_of(k);
    if (begin >= end) return;
    std::vector<uint32_t>& keys = lattice.scanColours[static_cast<std::size_t>(k)];
    if (!firstColour.empty()) store_colours(keys, begin, end, firstColour[static_cast<std::size_t>(k)], lattice.ink);
    // Room far beyond what the band needed goes (kept from a larger picture).
    if (keys.capacity() / 4 > keys.size()) std::vector<uint32_t>().swap(keys);
    const int64_t ny0 = (begin + 3) / 4, ny1 = end == picture.height ? int64_t{lattice.rows} : (end + 3) / 4;
    NodeCounts counts;
    hit_rows(lattice.ink, lattice.columns, ny0, ny1, lattice.hit.data(), counts);
    perRows[static_cast<std::size_t>(k)] = counts;
  });
  for (const NodeCounts& c : perRows) {
    for (int k = 0; k < 3; ++k) {
      for (int n = 0; n <= 4; ++n) census.nodeInk[k][n] += c.nodeInk[k][n];
    }
    census.nodesHit += c.hit;
  }
}

}  // namespace tavrin::ext::backstitch
