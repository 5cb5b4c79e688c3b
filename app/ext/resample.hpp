/*
 * Declares the functions that start a resampling method and those that ask how it is getting on,
 * one pair per method. Each takes its signature from the export's own declaration, so a call with
 * the wrong arguments fails to compile.
 */
#pragma once
// Script-side names of the resampling methods: a starter and a poll each.
#include "api/resample.h"
#include "ext/binding.hpp"

namespace tavrin {

// These are declarations only; each name needs exactly one matching TAVRIN_EXT_BIND in a source
// file.
TAVRIN_EXT_DECLARE(ext_resample_top_left_async, ResampleTopLeft);
TAVRIN_EXT_DECLARE(ext_resample_center_async, ResampleCenter);
TAVRIN_EXT_DECLARE(ext_resample_mean_async, ResampleMean);
TAVRIN_EXT_DECLARE(ext_resample_median_rgb_async, ResampleMedianRGB);
TAVRIN_EXT_DECLARE(ext_resample_median_lab_async, ResampleMedianLab);
TAVRIN_EXT_DECLARE(ext_resample_mode_async, ResampleMode);
TAVRIN_EXT_DECLARE(ext_resample_cluster_async, ResampleCluster);
TAVRIN_EXT_DECLARE(ext_resample_palette_async, ResamplePalette);
TAVRIN_EXT_DECLARE(ext_resample_weighted_async, ResampleWeighted);
TAVRIN_EXT_DECLARE(ext_resample_edge_detection_async, ResampleEdgeDetection);
// A poll shares its starter's stem: ext_resample_mean_async goes with ext_resample_mean_poll.
TAVRIN_EXT_DECLARE(ext_resample_top_left_poll, ResampleTopLeftPoll);
TAVRIN_EXT_DECLARE(ext_resample_center_poll, ResampleCenterPoll);
TAVRIN_EXT_DECLARE(ext_resample_mean_poll, ResampleMeanPoll);
TAVRIN_EXT_DECLARE(ext_resample_median_rgb_poll, ResampleMedianRGBPoll);
TAVRIN_EXT_DECLARE(ext_resample_median_lab_poll, ResampleMedianLabPoll);
TAVRIN_EXT_DECLARE(ext_resample_mode_poll, ResampleModePoll);
TAVRIN_EXT_DECLARE(ext_resample_cluster_poll, ResampleClusterPoll);
TAVRIN_EXT_DECLARE(ext_resample_palette_poll, ResamplePalettePoll);
TAVRIN_EXT_DECLARE(ext_resample_weighted_poll, ResampleWeightedPoll);
TAVRIN_EXT_DECLARE(ext_resample_edge_detection_poll, ResampleEdgeDetectionPoll);

}  // namespace tavrin
