// Skeins of one thread a chart needs, for 14-count fabric and two strands.
#include <cmath>

#include "export/chart_export.hpp"

namespace tavrin {

double get_skeins_needed(double count) {
  if (count - 0 <= 0.00001) return 0;  // a NaN count fails this test
  // Per-stitch factor, multiplied left to right: the last bit depends on it.
  const double k = (2 * std::sqrt(2.0) + 2) * 1.8142857142857143 * 1.25;  // 1.814...: 25.4 / 14
  const double z = std::ceil(count * k / 24000);
  return z > 1 ? z : 1;  // also when z is NaN
}

}  // namespace tavrin
