#pragma once
// The report of one extraction run, built in memory and written at the end of
// the call into the private log folder, replacing the previous run's report.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "backstitch/lattice.hpp"
#include "backstitch/select.hpp"
#include "backstitch/trace.hpp"

namespace tavrin::ext::backstitch {

inline constexpr const char* kExtractLogName = "Tavrin_ExtractBackStitch.log";

class ExtractLog {
 public:
  ExtractLog();

  void fail(std::string_view reason);  // "FAIL: " reason
  void inputs(int32_t width, int32_t height, int32_t maxSegments, bool source, bool segments);
  void census(const Picture& picture, const InkCensus& census);
  void lattice(const Lattice& lattice, const InkCensus& census);
  void segments(const TraceResult& trace, const Selection& selection, const std::vector<Candidate>& final,
                int32_t written, int32_t maxSegments, std::size_t accepted);
  void unused_hit_nodes(const Lattice& lattice, const std::vector<Candidate>& final, WorkerPool* pool = nullptr) {
    unused_hit_nodes(lattice, final, pool, [] {});
  }
  // The same, with `alongside` run on the calling thread while the workers
  // count (it may reorder `final`, whose ends are read before, and add to the
  // report, which the count follows). Rethrows what `alongside` throws once
  // the workers are done.
  void unused_hit_nodes(const Lattice& lattice, const std::vector<Candidate>& final, WorkerPool* pool,
                        const std::function<void()>& alongside);
  void result(uint64_t kept, int32_t written);

  const std::string& text() const { return text_; }
  // Replaces the log file with the report; a file that cannot be written is
  // skipped.
  void write() const;

 private:
  std::string text_;
};

// Number texts of the report, independent of the locale: doubles in the
// general form with six significant digits.
std::string format_double(double v);
std::string format_fixed3(double v);
std::string node_text(int64_t nx, int64_t ny);
std::string colour_text(uint32_t key);

}  // namespace tavrin::ext::backstitch
