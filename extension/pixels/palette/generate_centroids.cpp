// GenerateCentroids: reduces the colours of the three stitch layers to a
// palette, optionally snapped to DMC threads and set against the user's
// stash, and optionally recolours the layers to it.
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "api/palette.h"
#include "core/args.hpp"
#include "core/debug_log.hpp"
#include "core/export.hpp"
#include "pixels/colour_space/colour_space.hpp"
#include "pixels/palette/byte_range.hpp"
#include "pixels/palette/centroids.hpp"
#include "pixels/palette/fanout.hpp"
#include "pixels/palette/threads.hpp"

namespace tavrin::ext {
namespace {

using namespace palette;

// GenerateCentroidsParams (api/palette.h).
constexpr std::size_t kMarker = TAVRIN_PALETTE_GENERATE_MARKER, kCentroidCount = TAVRIN_PALETTE_GENERATE_CENTROID_COUNT,
                      kUseDmc = TAVRIN_PALETTE_GENERATE_USE_DMC,
                      kAllowSubstitutes = TAVRIN_PALETTE_GENERATE_ALLOW_SUBSTITUTES,
                      kRecolor = TAVRIN_PALETTE_GENERATE_RECOLOR;
constexpr std::size_t kRecords = TAVRIN_PALETTE_GENERATE_RECORDS, kStashCount = TAVRIN_PALETTE_GENERATE_STASH_COUNT,
                      kStashBytes = TAVRIN_PALETTE_GENERATE_STASH_BYTES,
                      kStashNames = TAVRIN_PALETTE_GENERATE_STASH_NAMES, kTolerance = TAVRIN_PALETTE_GENERATE_TOLERANCE;
constexpr int32_t kShortMarker = TAVRIN_PALETTE_GENERATE_SHORT_MARKER, kLongMarker = TAVRIN_PALETTE_GENERATE_LONG_MARKER;
// Used only to give check_records the extent of the caller's parameter block, which depends on the
// marker.
constexpr std::size_t kShortBlockBytes = TAVRIN_PALETTE_GENERATE_SHORT_SIZE,
                      kLongBlockBytes = TAVRIN_PALETTE_GENERATE_LONG_SIZE;
// Bytes from one output record to the next; the marker picks one of the two for the whole call.
constexpr std::size_t kShortStride = TAVRIN_PALETTE_RECORD_SHORT_SIZE, kLongStride = TAVRIN_PALETTE_RECORD_LONG_SIZE;

// CentroidRecord (api/palette.h).
constexpr std::size_t kRecXx = TAVRIN_PALETTE_RECORD_XX, kRecYy = TAVRIN_PALETTE_RECORD_YY,
                      kRecColor = TAVRIN_PALETTE_RECORD_COLOR, kRecLabel = TAVRIN_PALETTE_RECORD_LABEL,
                      kRecSurface = TAVRIN_PALETTE_RECORD_SURFACE, kRecStatus = TAVRIN_PALETTE_RECORD_STATUS;
constexpr std::size_t kLabelBytes = TAVRIN_PALETTE_RECORD_LABEL_SIZE;

// The program asks for at most 80 colours. Far larger counts are refused: the
// clustering and recolouring grow with the count times the distinct colours,
// and this bound keeps the slowest call to seconds.
constexpr int32_t kMaxCentroids = 4096;
// Times four bytes a pixel this is 2^64 - 4, so the byte size of all layers together still fits in
// 64 bits.
constexpr uint64_t kMaxTotalPixels = (uint64_t{1} << 62) - 1;

// Passed to the loader as it stands, with no folder in front, whereas ExecuteCentroidsLab joins
// its table name to a folder argument.
constexpr const char* kLabTableFile = TAVRIN_COLOUR_LAB_TABLE_FILE;

// The decoded parameter block, filled in stages: read_header, then read_layers, then
// check_records, each relying on fields set before it. The pointers are the caller's memory and
// are not owned here.
struct Request {
  int32_t marker = 0;
  int32_t centroidCount = 0;
  bool useDmc = false;
  // The flags as passed, kept beside their bool forms so that the log shows the actual byte, such
  // as 255, and not just 1.
  uint8_t useDmcByte = 0, recolorByte = 0, allowByte = 0;
  bool recolor = false;
  bool allowSubstitutes = false;
  int32_t stashCount = 0, stashBytes = 0;
  const char* stashNames = nullptr;
  double tolerance = 0;
  std::array<Layer, 3> layers{};
  uint8_t* records = nullptr;
  // The marker decides both how much of the parameter block may be read and how large each output
  // record is.
  bool longBlock() const { return marker == kLongMarker; }
  std::size_t stride() const { return longBlock() ? kLongStride : kShortStride; }
};

// One GenerateCentroids call. The read and check steps return 0 to go on or a non-zero check
// number, which run hands to fail.
class Call {
 public:
  explicit Call(OperationDebugLog& log) : log_(log) {}

  // Returns the number of records written, 0 when there is nothing to reduce, or -1 on failure.
  // Arguments are checked before the table is loaded, and records are written last, so a failed
  // check leaves layers and records untouched.
  double run(const Block& block) {
    Request q;
    if (int check = read_header(block, q)) return fail(check);
    log_.line("Header: marker=%d centroidCount=%d useDmc=%u recolorSources=%u", q.marker, q.centroidCount,
              unsigned{q.useDmcByte}, unsigned{q.recolorByte});
    if (q.longBlock()) {
      log_.line("Stash header: allowSubstitutes=%u stashCount=%d stashBytes=%d substituteTolerance=%.2f (DE00)",
                unsigned{q.allowByte}, q.stashCount, q.stashBytes, q.tolerance);
    }
    if (int check = read_layers(block, q)) return fail(check);
    const LayerSequence layers(q.layers);
    // Comes before check_records, so a call whose layers are all empty returns 0 even with a null
    // records pointer.
    if (layers.total() == 0) {
      log_.line("RETURN 0: no source pixels");
      return 0;
    }
    if (int check = check_records(block, q)) return fail(check);

    std::shared_ptr<const LabTable> table;
    switch (LoadKeptLabTable(kLabTableFile, table)) {
      case LabTableLoad::Ok: break;
      case LabTableLoad::CannotOpen: return fail(347);
      case LabTableLoad::WrongSize: return fail(352);
      case LabTableLoad::ReadFailed: return fail(356);
    }
    ThreadCatalogue catalogue;
    OwnedThreads owned;
    // The thread lists are read before the clustering, so a failure here costs none of the slow
    // work. Without useDmc both stay empty and are not used.
    if (q.useDmc) {
      if (int check = ReadThreadCatalogue(catalogue)) return fail(check);
      if (q.longBlock() && q.stashCount != 0) {
        if (int check = ReadStashNames(q.stashNames, q.stashCount, q.stashBytes, catalogue, owned, log_)) {
          return fail(check);
        }
      }
    }

    // The seed (one pass over every byte, which cannot be split) is computed
    // on a thread of its own while the histogram is built and, where several
    // enumeration orders are tried (few colours), the exact colours are
    // counted: the orders are judged against them when there are not many
    // more of those than table cells, and searched for about as many
    // distance evaluations as the picture has pixels, a fraction of the
    // passes over the pixels.
    const std::size_t k = static_cast<std::size_t>(q.centroidCount);
    // Written on the side thread and read only after RunBeside has returned, which is what makes
    // it safe to share without a lock. The main part writes only colours and exact, and both parts
    // just read the layers.
    uint64_t generatorSeed = 0;
    DistinctColours colours;
    ExactColours exact;
    RunBeside([&] { generatorSeed = layers.Seed(q.centroidCount, q.useDmc); },
              [&] {
                colours = BuildHistogram(layers, table->bytes.data());
                // With 500 distinct cells, up to 2000 exact colours are kept; beyond that exact
                // comes back empty and Cluster is given a null pointer instead.
                if (colours.size() > 0 && OrderCount(colours.size(), k) > 1)
                  exact = CollectExactColours(layers, colours, 4 * colours.size());
              });
    if (colours.size() == 0) {
      log_.line("RETURN 0: no fully opaque pixels");
      return 0;
    }
    const Clusters clusters =
        Cluster(colours, k, generatorSeed, exact.size() > 0 ? &exact : nullptr, layers.total());

    std::vector<PaletteEntry> entries;
    if (q.useDmc) {
      StashRules rules;
      rules.classify = q.longBlock();
      rules.allowSubstitutes = q.allowSubstitutes;
      rules.tolerance = q.tolerance;
      rules.centroidCount = q.centroidCount;
      entries = MatchCentroidsToThreads(clusters.centres, catalogue, owned, rules, log_);
    } else {
      // Sample pixels are looked up in the layers here, so this has to happen before Recolour
      // overwrites them.
      entries = EntriesWithoutThreads(layers, colours, clusters);
    }

    const std::size_t before = entries.size();
    // Different centres can end up with one colour, so the palette may be smaller than the count
    // asked for. The first entry of a colour is the one kept, so merging before the sort makes the
    // centre order decide which survives.
    const std::size_t dropped = MergeDuplicates(entries);
    if (dropped > 0) {
      log_.line("Merged %zu duplicate colors (%zu centroids -> %zu colors)", dropped, before, entries.size());
    }
    SortByHue(entries);

    // Recolour needs at least one entry, since the nearest-colour search does not accept an empty
    // palette.
    if (q.recolor && !entries.empty()) {
      const uint64_t recoloured = Recolour(layers, colours, entries, table->bytes.data());
      log_.line("Recoloured %llu pixels to their nearest palette color", static_cast<unsigned long long>(recoloured));
    }
    write_records(q, entries);
    log_.line("RETURN %zu records", entries.size());
    return static_cast<double>(entries.size());
  }

  // The number goes only to the log, where it tells the failed checks apart; the caller sees -1
  // for all of them.
  double fail(int check) {
    log_.line("RETURN -1 (check at GenerateCentroids line %d)", check);
    return -1;
  }

 private:
  static int read_header(const Block& block, Request& q) {
    q.marker = block.i32(kMarker);
    if (q.marker != kShortMarker && q.marker != kLongMarker) return 286;
    q.centroidCount = block.i32(kCentroidCount);
    if (q.centroidCount <= 0 || q.centroidCount > kMaxCentroids) return 293;
    q.useDmcByte = block.u8(kUseDmc);
    q.recolorByte = block.u8(kRecolor);
    q.useDmc = q.useDmcByte != 0;
    q.recolor = q.recolorByte != 0;
    // A short block ends the reading here: the stash fields belong to the long block only and keep
    // their defaults.
    if (!q.longBlock()) return 0;
    // A long block without useDmc is refused, so later code can take a long block to mean that
    // threads are in use.
    if (!q.useDmc) return 301;
    q.allowByte = block.u8(kAllowSubstitutes);
    q.allowSubstitutes = q.allowByte != 0;
    q.stashCount = block.i32(kStashCount);
    q.stashBytes = block.i32(kStashBytes);
    q.stashNames = block.ptr<const char>(kStashNames);
    q.tolerance = block.f64(kTolerance);
    if (q.stashCount < 0 || q.stashBytes < 0) return 307;
    // A stash count of 0 is valid and may come with a null name pointer.
    if (q.stashCount > 0 && (q.stashBytes == 0 || q.stashNames == nullptr)) return 308;
    // The finite test is needed for NaN, which would pass the comparison with 0.
    if (!std::isfinite(q.tolerance) || q.tolerance < 0) return 309;
    return 0;
  }

  static int read_layers(const Block& block, Request& q) {
    uint64_t total = 0;
    for (int l = 0; l < 3; ++l) {
      const std::size_t at = TAVRIN_PALETTE_GENERATE_LAYERS + TAVRIN_PALETTE_LAYER_SIZE * l;
      const int32_t w = block.i32(at), h = block.i32(at + 4);
      // A layer of 0 x 0 counts as absent, but 0 x 5 is refused.
      if (w < 0 || h < 0 || ((w == 0) != (h == 0))) return 329;
      // Widened before multiplying: 65536 x 65536 is 2^32, which would overflow 32 bits.
      const uint64_t count = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
      // One picture stays below 2^31 pixels, as everywhere in the library.
      if (count > kMaxPixels || total + count > kMaxTotalPixels) return 331;
      total += count;
      // The pointer of an empty layer is not read and stays null, so its byte range is empty in
      // the overlap checks.
      uint8_t* pixels = count > 0 ? block.ptr<uint8_t>(at + 8) : nullptr;
      if (count > 0 && pixels == nullptr) return 332;
      const ByteRange range = ByteRange::Of(pixels, count * 4);
      if (!range.fits()) return 332;
      // Layers recoloured in place must not share memory.
      if (q.recolor) {
        // Comparing with earlier layers only covers each pair once: 0-1, then 0-2 and 1-2. Layers
        // that are only read may share memory.
        for (int e = 0; e < l; ++e) {
          if (range.overlaps(ByteRange::Of(q.layers[e].pixels, q.layers[e].count() * 4))) return 332;
        }
      }
      q.layers[l] = Layer{pixels, static_cast<uint64_t>(w), static_cast<uint64_t>(h)};
    }
    return 0;
  }

  // The records must not land on anything the call reads or recolours.
  static int check_records(const Block& block, Request& q) {
    q.records = block.ptr<uint8_t>(kRecords);
    if (q.records == nullptr) return 342;
    // Sized for the full centroidCount, because how many entries the merge will drop is not known
    // yet. write_records has no bound of its own and relies on this range.
    const ByteRange records = ByteRange::Of(q.records, static_cast<uint64_t>(q.centroidCount) * q.stride());
    if (!records.fits()) return 342;
    if (records.overlaps(ByteRange::Of(block.data(), q.longBlock() ? kLongBlockBytes : kShortBlockBytes))) return 342;
    for (const Layer& layer : q.layers) {
      if (records.overlaps(ByteRange::Of(layer.pixels, layer.count() * 4))) return 342;
    }
    // The name buffer counts only when the stash has entries; otherwise its pointer was never
    // checked.
    if (q.longBlock() && q.stashCount > 0 &&
        records.overlaps(ByteRange::Of(q.stashNames, static_cast<uint64_t>(q.stashBytes)))) {
      return 342;
    }
    return 0;
  }

  // Writes straight into the caller's buffer, one stride per entry, in the order SortByHue left.
  static void write_records(const Request& q, const std::vector<PaletteEntry>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const PaletteEntry& e = entries[i];
      Block rec(q.records + i * q.stride());
      rec.set_f64(kRecXx, e.xx);
      rec.set_f64(kRecYy, e.yy);
      rec.set_f64(kRecColor, e.color);
      // Starting from zeros and copying at most kLabelBytes - 1 bytes keeps the label terminated,
      // cuts a longer one short, and clears whatever the caller's buffer held after it.
      unsigned char label[kLabelBytes] = {};
      std::memcpy(label, e.label.data(), std::min(e.label.size(), kLabelBytes - 1));
      std::memcpy(rec.data() + kRecLabel, label, kLabelBytes);
      rec.set_f64(kRecSurface, e.surfaceIndex);
      // Short records are written without a status, in keeping with their smaller stride.
      if (q.longBlock()) rec.set_f64(kRecStatus, static_cast<double>(e.status));
    }
  }

  // Borrowed, so the log has to outlive the Call; GenerateCentroids declares it first.
  OperationDebugLog& log_;
};

}  // namespace

TAVRIN_EXPORT double GenerateCentroids(void* params) {
  return guarded(-1.0, [&]() -> double {
    OperationDebugLog log;
    log.open_append("GenerateCentroids.log", "GenerateCentroids");
    log.line("Build: %s %s", __DATE__, __TIME__);
    if (params == nullptr) return -1;
    Call call(log);
    // Caught here, inside the outer guard, while the log is still open, so that the reason for the
    // -1 gets recorded.
    try {
      return call.run(Block(params));
    } catch (const std::bad_alloc&) {
      log.line("RETURN -1 (out of memory)");
    } catch (...) {
      log.line("RETURN -1 (internal failure)");
    }
    return -1;
  });
}

}  // namespace tavrin::ext
