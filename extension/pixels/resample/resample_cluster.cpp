// Cluster resampling: the two most frequent stitch colours of a block stand as
// candidates; every stitch pixel votes for its own candidate or, for any other
// colour, for the candidate nearer in L*a*b* (the second on a tie). The top
// candidate wins a tie of votes.
#include "api/resample.h"
#include "core/export.hpp"
#include "pixels/colour_space/colour_space.hpp"
#include "pixels/resample/counting_map.hpp"
#include "pixels/resample/job.hpp"

namespace tavrin::ext::resample {
namespace {

class ClusterStat {
 public:
  explicit ClusterStat(const Source& src) : src_(src) {}

  Rgba operator()(int64_t x0, int64_t y0) {
    if (!CountStitchPixels(src_, x0, y0, counts_, ColourKey)) return Rgba{};

    // The top two by one visit in first-seen order.
    std::size_t top = 0, second = 0;
    uint32_t topCount = 0, secondCount = 0;
    for (std::size_t e = 0; e < counts_.size(); ++e) {
      const uint32_t c = counts_.count(e);
      if (c > topCount) {
        second = top;
        secondCount = topCount;
        top = e;
        topCount = c;
      } else if (c > secondCount) {
        second = e;
        secondCount = c;
      }
    }
    const uint32_t topKey = counts_.value(top);
    if (secondCount == 0) return OpaqueFromKey(topKey);
    const uint32_t secondKey = counts_.value(second);

    // Every pixel of one colour votes alike, so each colour votes once with
    // its count.
    const Lab topLab = lab_of(topKey), secondLab = lab_of(secondKey);
    uint64_t topVotes = topCount, secondVotes = secondCount;
    for (std::size_t e = 0; e < counts_.size(); ++e) {
      if (e == top || e == second) continue;
      const Lab lab = lab_of(counts_.value(e));
      if (LabDistanceSquared(lab, topLab) < LabDistanceSquared(lab, secondLab))
        topVotes += counts_.count(e);
      else
        secondVotes += counts_.count(e);
    }
    return OpaqueFromKey(topVotes >= secondVotes ? topKey : secondKey);
  }

 private:
  Lab lab_of(uint32_t key) const noexcept {
    return LabFromTable(src_.table, static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 8),
                        static_cast<uint8_t>(key));
  }

  const Source& src_;
  CountingMap counts_;
};

KernelFactory prepare_cluster(const Source&) {
  return PerBlock([](const Source& view) { return ClusterStat(view); });
}

constexpr MethodTraits kCluster{
    Method::Cluster, SizeGuard::AtLaunch, LookupTable::Lab, OpenedMark::None, nullptr, prepare_cluster,
};

}  // namespace
}  // namespace tavrin::ext::resample

using namespace tavrin::ext;

TAVRIN_EXPORT double ResampleCluster(const char* path, double width, double height, double cell) {
  return resample::Launch(resample::kCluster, path, width, height, cell);
}

TAVRIN_EXPORT double ResampleClusterPoll() { return resample::Poll(resample::Method::Cluster); }
