// The extraction report, section by section.
#include "backstitch/extract_log.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstring>
#include <concepts>
#include <exception>
#include <new>
#include <utility>

#include "core/debug_log.hpp"
#include "backstitch/fan_out.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrin::ext::backstitch {
namespace {

// Builds the report of one extraction in a single string and hands it over whole at the end. The
// public methods append to text_ as they are called, so the caller's order of calls is the order
// of the report; they format through add, which passes its arguments one by one to the put
// overloads. The sections mainly print figures gathered elsewhere. The exception is the count of
// hit nodes that end no segment, which scans the grid as bit masks on several workers and merges
// their partial results in row order.
void put(std::string& s, std::string_view v) { s.append(v); }
void put(std::string& s, const char* v) { s.append(v); }
void put(std::string& s, const std::string& v) { s.append(v); }
template <std::integral T>
void put(std::string& s, T v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

// The fold runs left to right, so the parts appear in argument order. A string literal picks the
// const char* overload of put; without it the string_view and string overloads would tie.
template <class... Parts>
void add(std::string& s, const Parts&... parts) {
  (put(s, parts), ...);
}

// v right-aligned in `width` characters.
template <class T>
std::string right(const T& v, std::size_t width) {
  std::string t;
  put(t, v);
  return t.size() >= width ? t : std::string(width - t.size(), ' ') + t;
}

std::string step_text(int64_t dx, int64_t dy) {
  std::string s = "  step (";
  add(s, dx, ",", dy, ")");
  return s;
}

// Bit j set for each byte j of `bytes` that is not zero.
uint32_t nonzero_bytes(uint64_t bytes) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
  // Adding 0x7F to the low seven bits carries into bit 7 unless they are all zero, and or-ing in
  // the byte itself covers 0x80. The largest sum is 0xFE, so nothing spills into the next byte.
  const uint64_t high = (((bytes & kLow7) + kLow7) | bytes) & kHigh;
  // Flag j now sits at bit 8j and the product moves it to bit 56 + j. No two partial products
  // share a bit, so no carry disturbs the result: with bytes 0 and 2 non-zero the top byte is
  // binary 101, giving 5.
  return static_cast<uint32_t>(((high >> 7) * 0x0102040810204080ull) >> 56);
}

// Bit j set for each of the 64 bytes from `bytes` that is not zero.
uint64_t nonzero_bytes64(const uint8_t* bytes) {
  uint64_t nonzero = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
    // The compare marks the zero bytes, so the mask is inverted. That also sets the bits above the
    // low 16, and the cast drops them before they could spill into later groups.
    nonzero |= uint64_t{static_cast<uint16_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))} << (16 * k);
  }
#else
  for (int k = 0; k < 8; ++k) {
    uint64_t eight;
    std::memcpy(&eight, bytes + 8 * k, sizeof eight);
    nonzero |= uint64_t{nonzero_bytes(eight)} << (8 * k);
  }
#endif
  return nonzero;
}

// Bits at .. at + count - 1 (count 8 or 64) of a bit set held in words (bit
// i in word i / 64), the last of them within the set.
uint64_t bits_at(const std::vector<uint64_t>& words, std::size_t at, unsigned count) {
  const std::size_t word = at >> 6, shift = at & 63;
  uint64_t v = words[word] >> shift;
  // Since count is at most 64, this holds only with shift above 0, which keeps the left shift
  // below 64 and defined. With at = 60 and count = 8, four bits come from the top of this word and
  // four from the bottom of the next.
  if (shift + count > 64) v |= words[word + 1] << (64 - shift);
  return count == 64 ? v : v & ((uint64_t{1} << count) - 1);
}

const char* kind_text(NodeKind k) {
  return k == NodeKind::Corner ? "corner" : k == NodeKind::Mid ? "mid" : "centre";
}

}  // namespace

std::string format_double(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

std::string format_fixed3(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}

// Coordinates count half stitches, so (5, 8) prints as stitch (2.5,4).
std::string node_text(int64_t nx, int64_t ny) {
  std::string s = "stitch (";
  const auto half = [&](int64_t n) {
    // n div 2 with ".5" for odd n; a negative odd n cannot occur on the lattice.
    put(s, n / 2);
    if (n % 2 != 0) s += ".5";
  };
  half(nx);
  s += ",";
  half(ny);
  s += ")";
  return s;
}

// Red is the lowest byte of the key and the top byte is ignored: 0x00FF8040 gives rgb(64,128,255).
std::string colour_text(uint32_t key) {
  std::string s = "rgb(";
  add(s, key & 255, ",", (key >> 8) & 255, ",", (key >> 16) & 255, ")");
  return s;
}

ExtractLog::ExtractLog() { text_ = "=== Tavrin -- ExtractBackStitchSegments debug log ===\n"; }

void ExtractLog::fail(std::string_view reason) { add(text_, "FAIL: ", reason, "\n"); }

// Takes unusable values too: the stitch size is left out unless both sides are positive. A 100x80
// picture reads as 12.5x10 stitches and gets the warning, as 100 leaves 4 over.
void ExtractLog::inputs(int32_t width, int32_t height, int32_t maxSegments, bool source, bool segments) {
  std::string& s = text_;
  add(s, "--- inputs ---\n", "  source        : ", width, "x", height, "px");
  if (width > 0 && height > 0) {
    add(s, "  (", format_double(width / 8.0), "x", format_double(height / 8.0), " stitches at 8px)");
  }
  s += "\n";
  if (width % 8 != 0 || height % 8 != 0) {
    s += "  WARNING: size is not a multiple of 8 -- this may not be an 8x back-stitch picture\n";
  }
  add(s, "  maxSegments   : ", maxSegments, "\n");
  add(s, "  srcPtr        : ", source ? "ok" : "NULL", "\n");
  add(s, "  segPtr        : ", segments ? "ok" : "NULL", "\n");
}

void ExtractLog::census(const Picture& picture, const InkCensus& c) {
  std::string& s = text_;
  add(s, "--- ink census (inked = alpha >= ", int{kInkAlpha}, ") ---\n");
  add(s, "  alpha 0        : ", c.alphaBands[0], "\n");
  add(s, "  alpha 1..63    : ", c.alphaBands[1], "   (faint -- NOT counted as ink)\n");
  add(s, "  alpha 64..127  : ", c.alphaBands[2], "   (soft -- NOT counted as ink)\n");
  add(s, "  alpha 128..253 : ", c.alphaBands[3], "\n");
  add(s, "  alpha 254      : ", c.alphaBands[4], "\n");
  add(s, "  alpha 255      : ", c.alphaBands[5], "\n");
  const double pixels = static_cast<double>(picture.width) * static_cast<double>(picture.height);
  add(s, "  inked total    : ", c.inked, "  (", format_fixed3(100.0 * static_cast<double>(c.inked) / pixels), "%)\n");
  if (c.inked == 0) {
    s += "  [NOTHING INKED -- the buffer is empty or fully transparent. Check the surface/buffer passed in.]\n";
  } else {
    add(s, "  ink bbox       : x ", c.minX, "..", c.maxX, "  y ", c.minY, "..", c.maxY, "\n");
    s += "  inked x mod 8  :";
    for (int r = 0; r < 8; ++r) add(s, " [", r, "]=", c.xMod8[r]);
    s += "\n  inked y mod 8  :";
    for (int r = 0; r < 8; ++r) add(s, " [", r, "]=", c.yMod8[r]);
    s += "\n  (1px lines on stitch corners peak at 7; on mid-points/centres at 3)\n";
    add(s, "  distinct colours: ", c.colours.size(), "   top:");
    for (std::size_t i = 0; i < c.colours.size() && i < 8; ++i) {
      add(s, "  ", colour_text(c.colours[i].first), " x", c.colours[i].second);
    }
    s += "\n";
  }
  // Entry 16 prints as 16+, so it stands for longer runs too. Entry 0 is not read, and lengths
  // that did not occur are left out.
  const auto runs = [&](const uint64_t* counts) {
    for (int len = 1; len <= 16; ++len) {
      if (counts[len] == 0) continue;
      add(s, " ", len, len == 16 ? "+" : "", ":", counts[len]);
    }
  };
  s += "  horizontal ink runs (length:count):";
  runs(c.horizontalRuns);
  s += "\n  vertical ink runs   (length:count):";
  runs(c.verticalRuns);
  s += "\n";
  if (c.inked == 0) return;

  const int64_t fx = c.firstX, fy = c.firstY;
  // The window is at most 72 pixels square and starts on a multiple of 8, which is a stitch
  // corner. A first inked pixel at (100, 50) gives x 64..135 and y 40..111 in a large enough
  // picture; near the left or top edge the start is clamped to 0.
  const int64_t x0 = std::max<int64_t>(0, ((fx - 36) / 8) * 8), y0 = std::max<int64_t>(0, ((fy - 8) / 8) * 8);
  const int64_t x1 = std::min<int64_t>(x0 + 72, picture.width), y1 = std::min<int64_t>(y0 + 72, picture.height);
  add(s, "--- pixel dump x ", x0, "..", x1 - 1, "  y ", y0, "..", y1 - 1, "  (around the first inked pixel ", fx, ",", fy,
      ") ---\n");
  s += "  @ = inked pixel next to a lattice point   # = inked   o = alpha 1..127   + = empty pixel next to a lattice "
       "point   . = empty\n";
  s += "  lattice points sit on pixel corners (4n, 4n); ruler | marks x mod 8 == 7 (just left of a stitch corner)\n";
  s += "        ";
  for (int64_t x = x0; x < x1; ++x) s += (x % 8 == 7) ? '|' : ' ';
  s += "\n";
  for (int64_t y = y0; y < y1; ++y) {
    s += right(y, 6);
    s += (y % 8 == 7) ? " -" : "  ";
    for (int64_t x = x0; x < x1; ++x) {
      const int a = picture.at(x, y)[3];
      // A lattice point at 4n lies between pixels 4n - 1 and 4n, so the pixels touching it have
      // remainder 3 or 0 in both directions: for the point at 8 these are 7 and 8.
      const bool nearNode = (x % 4 == 0 || x % 4 == 3) && (y % 4 == 0 || y % 4 == 3);
      s += a >= kInkAlpha ? (nearNode ? '@' : '#') : a > 0 ? 'o' : (nearNode ? '+' : '.');
    }
    s += "\n";
  }
}

void ExtractLog::lattice(const Lattice& lattice, const InkCensus& c) {
  std::string& s = text_;
  s += "--- lattice nodes ---\n";
  add(s, "  lattice        : ", lattice.columns, "x", lattice.rows, " nodes (point at pixel corner 4n, 4n)\n");
  add(s, "  hit rule       : >= ", 1, " of the 4 pixels around the point inked\n");
  add(s, "  nodes hit      : ", c.nodesHit, "\n");
  s += "  inked pixels around each point (0/1/2/3/4):\n";
  // The names must stand in the order of nodeInk's first index; they are padded to equal length so
  // the counts line up.
  const char* names[3] = {"corner", "mid   ", "centre"};
  for (int k = 0; k < 3; ++k) {
    add(s, "    ", names[k], " :");
    for (int n = 0; n <= 4; ++n) add(s, " ", n, ":", c.nodeInk[k][n]);
    s += "\n";
  }
}

void ExtractLog::segments(const TraceResult& trace, const Selection& sel, const std::vector<Candidate>& final,
                          int32_t written, int32_t maxSegments, std::size_t accepted) {
  std::string& s = text_;
  s += "--- segments ---\n";
  add(s, "  offsets tried  : ", kStepCount, " per point (every point with both parts <= ", kReach, " nodes = ",
      kReach / 2, " stitches)\n");
  add(s, "  path rule      : every ", format_double(0.5), "px along the line has an ink pixel centre within ", 1,
      "px\n");
  s += "  by step length (longest part, in half-stitches; tried = far node hit):\n";
  for (int k = 0; k < kLengthClasses; ++k) {
    const ClassCounters& c = trace.counters[k];
    add(s, "    ", right(length_class_label(k), 4), "  tried ", right(c.tried, 8), "  accepted ", right(c.accepted, 6),
        "  path broken ", right(c.pathBroken, 8), "  colour changes ", right(c.colourChanges, 6), "\n");
  }
  add(s, "  candidates accepted : ", accepted, "\n");
  add(s,
      "  dropped (under half their tight ink new AND lying along kept lines -- near-copies, pieces, shortcuts): ",
      sel.dropped, "\n");
  add(s, "  kept              : ", sel.kept, "\n");
  add(s, "  joined (same straight line, overlapping or touching): ", sel.joined, "\n");
  add(s, "  trimmed (an end ran along another line): ", sel.trimmed, "\n");
  add(s, "  segments kept       : ", final.size(), "\n");
  add(s, "  segments written    : ", written, " (capacity ", maxSegments, ")\n");
  // The guard keeps the unsigned subtraction from wrapping. It expects a capacity that is not
  // negative, since the cast would make a negative one huge.
  if (final.size() > static_cast<std::size_t>(maxSegments)) {
    add(s, "  WARNING: output list too small -- ", final.size() - static_cast<std::size_t>(maxSegments),
        " segment(s) dropped\n");
  }

  s += "  first kept segments (longest first):\n";
  if (final.empty()) s += "    (none)\n";
  // Prints the list in the order it comes in, so the heading's "longest first" holds only if the
  // caller has sorted it.
  for (std::size_t i = 0; i < final.size() && i < 40; ++i) {
    const Candidate& c = final[i];
    add(s, "    #", i, "  ", node_text(c.x1, c.y1), " -> ", node_text(c.x2, c.y2), step_text(c.x2 - c.x1, c.y2 - c.y1),
        "  ", colour_text(c.colour), "  votes ", c.votes);
    if (c.distinctColours >= 2) add(s, "  (mixed colours: ", c.distinctColours, ")");
    s += "\n";
  }
  s += "  first dropped pieces:\n";
  if (sel.dropNotes.empty()) s += "    (none)\n";
  for (const DropNote& d : sel.dropNotes) {
    add(s, "    ", node_text(d.x1, d.y1), " -> ", node_text(d.x2, d.y2), step_text(d.x2 - d.x1, d.y2 - d.y1),
        "  tight px ", d.tight, ", not yet explained ", d.unexplained, " (lies along kept lines)\n");
  }
  if (sel.trimmed > 0) {
    s += "  trimmed ends:\n";
    for (const TrimNote& t : sel.trimNotes) {
      add(s, "    ", node_text(t.x1, t.y1), " -> ", node_text(t.x2, t.y2), "  trimmed to ", node_text(t.nx1, t.ny1),
          " -> ", node_text(t.nx2, t.ny2), "\n");
    }
  }
  s += "  first rejected SHORT candidates (both nodes hit, path not inked):\n";
  if (trace.notes.empty()) s += "    (none)\n";
  for (const RejectionNote& n : trace.notes) {
    add(s, "    ", node_text(n.x1, n.y1), " -> ", node_text(n.x2, n.y2), step_text(n.x2 - n.x1, n.y2 - n.y1),
        "  broken at px (", format_double(n.x), ",", format_double(n.y), ") -- no ink within ", 1, "px, after ",
        n.samplesPassed, "/", n.samples, " samples ok\n");
  }
}

void ExtractLog::unused_hit_nodes(const Lattice& lattice, const std::vector<Candidate>& final, WorkerPool* pool,
                                  const std::function<void()>& alongside) {
  const auto index = [&](int64_t nx, int64_t ny) {
    // Widened before the multiplication, so a large grid does not overflow 32 bits. The same index
    // serves lattice.hit and the end bits.
    return static_cast<std::size_t>(ny) * static_cast<std::size_t>(lattice.columns) + static_cast<std::size_t>(nx);
  };
  // A bit per node (an eighth of the grid's bytes to clear).
  std::vector<uint64_t> isEnd(lattice.hit.size() / 64 + 1, 0);
  const auto mark = [&](std::size_t i) { isEnd[i >> 6] |= uint64_t{1} << (i & 63); };
  // The marks are complete before the fan-out starts and are only read in it, so the workers need
  // no lock.
  for (const Candidate& c : final) {
    mark(index(c.x1, c.y1));
    mark(index(c.x2, c.y2));
  }
  // Blocks of node rows that the workers take in turn: each counts its
  // unused hit nodes and lists its first 20; the report lists the first 20
  // of all.
  constexpr std::size_t kListed = 20;
  constexpr int64_t kBlockRows = 32;
  struct Unused {
    uint64_t count = 0;
    std::vector<std::pair<int64_t, int64_t>> first;
  };
  // Rounded up to keep a short last block: 70 rows make blocks of 32, 32 and 6.
  std::vector<Unused> perRows(static_cast<std::size_t>((int64_t{lattice.rows} + kBlockRows - 1) / kBlockRows));
  std::atomic<bool> outOfMemory{false};
  std::exception_ptr alongsideFailed;
  std::atomic<int64_t> next{0};
  const auto count_rows = [&](int64_t k) {
    const int64_t begin = k * kBlockRows, end = std::min<int64_t>(lattice.rows, begin + kBlockRows);
    // An exception must not leave a worker's body, so a failed allocation becomes a flag that the
    // calling thread turns back into an exception.
    try {
      Unused unused;
      const auto take = [&](int64_t nx, int64_t ny) {
        // The count goes on past 20 while the list stops. Twenty per block are enough, even if the
        // first 20 of the whole grid lie in one block.
        if (++unused.count <= kListed) unused.first.emplace_back(nx, ny);
      };
      for (int64_t ny = begin; ny < end; ++ny) {
        const std::size_t rowStart = index(0, ny);
        const uint8_t* row = lattice.hit.data() + rowStart;
        int64_t nx = 0;
        // 64 nodes at a time, then 8: a bit per hit node, less those that
        // end a segment, counted at once.
        const auto block = [&](uint64_t hits, unsigned count) {
          if (hits == 0) return;
          const uint64_t unusedHits = hits & ~bits_at(isEnd, rowStart + static_cast<std::size_t>(nx), count);
          if (unused.count >= kListed) {
            unused.count += static_cast<uint64_t>(std::popcount(unusedHits));
            return;
          }
          // m & (m - 1) drops the lowest set bit, so nodes come out in ascending column order. At
          // nx = 64, binary 101000 yields columns 67 and 69.
          for (uint64_t m = unusedHits; m != 0; m &= m - 1) take(nx + std::countr_zero(m), ny);
        };
        for (; nx + 64 <= lattice.columns; nx += 64) block(nonzero_bytes64(row + nx), 64);
        for (; nx + 8 <= lattice.columns; nx += 8) {
          uint64_t eight;
          std::memcpy(&eight, row + nx, sizeof eight);
          block(eight == 0 ? 0 : nonzero_bytes(eight), 8);
        }
        // The columns left over after the groups: 77 columns are scanned as 64, then 8, then 5
        // single nodes.
        for (; nx < lattice.columns; ++nx) {
          const std::size_t i = index(nx, ny);
          if (row[nx] != 0 && ((isEnd[i >> 6] >> (i & 63)) & 1) == 0) take(nx, ny);
        }
      }
      perRows[static_cast<std::size_t>(k)] = std::move(unused);
    } catch (const std::bad_alloc&) {
      outOfMemory.store(true);
    }
  };
  // Worker 0 (the calling thread on the pool) runs `alongside` first; all
  // take blocks in turn (in the copy built for the population count where
  // the processor has it).
  const auto blocks = static_cast<int64_t>(perRows.size());
  with_counting_items(count_rows, [&](const auto& count) {
    fan_out_shared(pool, static_cast<int64_t>(ParallelWorkerCount(blocks)), [&](uint32_t worker) {
      bool worked = false;
      if (worker == 0) {
        // Caught so that this worker still takes blocks and the others finish while the locals
        // they refer to are alive; it is thrown again after the fan-out.
        try {
          alongside();
        } catch (...) {
          alongsideFailed = std::current_exception();
        }
        worked = true;
      }
      // The counter only hands out distinct block numbers, so relaxed order is enough; the results
      // are read after the fan-out has returned.
      for (int64_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < blocks; worked = true) count(k);
      return worked;
    });
  });
  if (alongsideFailed) std::rethrow_exception(alongsideFailed);
  if (outOfMemory.load()) throw std::bad_alloc();
  uint64_t count = 0;
  std::string list;
  std::size_t listed = 0;
  // Blocks are merged by number, not in the order they finished, so the text does not depend on
  // the threads. Once 20 nodes are listed, the remaining blocks add just their counts.
  for (const Unused& rows : perRows) {
    count += rows.count;
    for (const auto& [nx, ny] : rows.first) {
      if (listed == kListed) break;
      ++listed;
      // Looks at the 5 by 5 nodes around this one without itself, so the figure is at most 24.
      // Near the border this asks is_hit about coordinates outside the grid.
      int near = 0;
      for (int64_t dy = -2; dy <= 2; ++dy) {
        for (int64_t dx = -2; dx <= 2; ++dx) {
          if ((dx != 0 || dy != 0) && lattice.is_hit(nx + dx, ny + dy)) ++near;
        }
      }
      // The range covers the four pixels around the node: (3, 2) prints as px (11..12,7..8).
      add(list, "    ", node_text(nx, ny), " (", kind_text(node_kind(nx, ny)), ")  px (", 4 * nx - 1, "..", 4 * nx, ",",
          4 * ny - 1, "..", 4 * ny, ")  hit nodes within 2 steps: ", near, "\n");
    }
  }
  // Appended only after the fan-out, because alongside may add to text_ while the workers count.
  add(text_, "  hit nodes in no segment: ", count, "  (a node a line only passes through is normal here)\n", list);
}

void ExtractLog::result(uint64_t kept, int32_t written) {
  add(text_, "RESULT: ", kept, " segment(s) kept, ", written, " written\n=== end ===\n");
}

void ExtractLog::write() const {
  // Every line of the report ends in a newline: the file is the text.
  OperationDebugLog::write_whole(kExtractLogName, text_);
}

}  // namespace tavrin::ext::backstitch
