#pragma once
// The inner loops of the clustering over many colours, as plain loops and, on
// processors that have them, as AVX2 loops. Both compute every squared Lab
// distance with the same operations in the same order as LabDistanceSquared
// (no fused multiply-add), so they give the same bits and the same choices.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixels/colour_space/colour_space.hpp"

namespace tavrin::ext::palette {

// Colours as three columns.
struct LabColumns {
  std::vector<double> L, a, b;
  void assign(const std::vector<Lab>& labs);
  std::size_t size() const noexcept { return L.size(); }
};

// out[i] = index of the centre nearest to colour i by squared Lab distance
// (the lowest index wins a tie), for i in [begin, end). centres is not empty.
void NearestCentres(const LabColumns& colours, std::size_t begin, std::size_t end, const LabColumns& centres,
                    uint32_t* out);

// dist[i] = std::min(dist[i], squared distance from colour i to centre), for
// i in [begin, end).
void LowerDistances(const LabColumns& colours, std::size_t begin, std::size_t end, const Lab& centre,
                    double* dist);

// The index of the entry nearest to x by squared Lab distance (the lowest
// index wins a tie); entries is not empty.
uint32_t NearestEntry(const LabColumns& entries, const Lab& x);

// Appends to `out` the index of every entry but `skip` whose coarse lower
// bound of the squared CIEDE2000 to x does not exceed `limit`:
// dL^2 / SL^2 + 0.1339 (da^2 + db^2) / SC^2 with SL = 1 + 0.015 |Lbar - 50|
// and SC = 1 + 0.03375 (C + chroma of the entry) (see NearestDeltaE2000).
void CoarseDeltaE2000Candidates(const LabColumns& entries, const double* chroma, const Lab& x, double C,
                                double limit, uint32_t skip, std::vector<uint32_t>& out);

// Selects the plain loops (false) or the fastest the processor has (true),
// for tests that compare the two.
void UseVectorKernelsForTesting(bool use) noexcept;

}  // namespace tavrin::ext::palette
