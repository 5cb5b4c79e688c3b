#include <algorithm>

#include "grid/numeric.hpp"
#include "grid/stitch/stitch_count.hpp"
#include "grid/text.hpp"

namespace tavrin::ext::grid {

namespace {

const char* flag(bool v) { return v ? "true" : "false"; }

// Replaces an axis' count by the nearest integer to its pixels over the other
// axis' cell size, with the other confidence times factor; a count below 1
// changes nothing.
void derive(int32_t corrected, int32_t& count, double& confidence, double fromConfidence, double factor) {
  if (corrected < 1) return;
  count = corrected;
  confidence = fromConfidence * factor;
}

}  // namespace

void CrossAxisCheck(int32_t width, int32_t height, StitchEstimate& est) {
  const double w = width, h = height;
  const bool widthTrusted = est.widthConfidence >= 0.9, heightTrusted = est.heightConfidence >= 0.9;
  WriteStitchCountLog(strf("  cross-axis check: widthTrustworthy=%s heightTrustworthy=%s", flag(widthTrusted),
                           flag(heightTrusted)));
  if (widthTrusted && !heightTrusted) {
    const double cell = w / est.width;
    const int32_t corrected = round_half_away(h / cell);
    WriteStitchCountLog(strf("  correcting height from trusted width axis: trustedCellSize=%f correctedHeight=%d", cell,
                             corrected));
    derive(corrected, est.height, est.heightConfidence, est.widthConfidence, 0.9);
  } else if (heightTrusted && !widthTrusted) {
    const double cell = h / est.height;
    const int32_t corrected = round_half_away(w / cell);
    WriteStitchCountLog(strf("  correcting width from trusted height axis: trustedCellSize=%f correctedWidth=%d", cell,
                             corrected));
    derive(corrected, est.width, est.widthConfidence, est.heightConfidence, 0.9);
  } else {
    const double cellW = w / est.width, cellH = h / est.height;
    const double smaller = std::min(cellW, cellH), larger = std::max(cellW, cellH);
    double ratio = 999;
    bool harmonic = false;
    if (smaller > 0) {
      ratio = larger / smaller;
      harmonic = ratio >= 1.8 && ratio <= 2.2;
    }
    WriteStitchCountLog(strf("  neither axis clearly trustworthy: impliedCellWidth=%f impliedCellHeight=%f "
                             "cellSizeRatio=%f looksHarmonic=%s",
                             cellW, cellH, ratio, flag(harmonic)));
    if (harmonic && est.widthConfidence >= est.heightConfidence) {
      const int32_t corrected = round_half_away(h / cellW);
      WriteStitchCountLog(strf("  harmonic correction: trusting width axis (widthConfidence=%f >= heightConfidence=%f), "
                               "correctedHeight=%d",
                               est.widthConfidence, est.heightConfidence, corrected));
      derive(corrected, est.height, est.heightConfidence, est.widthConfidence, 0.75);
    } else if (harmonic) {
      const int32_t corrected = round_half_away(w / cellH);
      WriteStitchCountLog(strf("  harmonic correction: trusting height axis (heightConfidence=%f > widthConfidence=%f), "
                               "correctedWidth=%d",
                               est.heightConfidence, est.widthConfidence, corrected));
      derive(corrected, est.width, est.widthConfidence, est.heightConfidence, 0.75);
    } else {
      const double penalty = ratio > 1.4 ? 1.4 / ratio : 1.0;
      WriteStitchCountLog(strf("  not a harmonic ratio -- symmetric penalty: crossAxisPenalty=%f", penalty));
      est.widthConfidence *= penalty;
      est.heightConfidence *= penalty;
    }
  }
}

}  // namespace tavrin::ext::grid
