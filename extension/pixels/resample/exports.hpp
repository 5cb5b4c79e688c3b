#pragma once
// The resampling exports as the library's C interface declares them: a launch
// (work-file path, width, height, cell) and a poll per method.

extern "C" {
double ResampleTopLeft(const char*, double, double, double);
double ResampleCenter(const char*, double, double, double);
double ResampleMean(const char*, double, double, double);
double ResampleMedianRGB(const char*, double, double, double);
double ResampleMedianLab(const char*, double, double, double);
double ResampleMode(const char*, double, double, double);
double ResampleCluster(const char*, double, double, double);
double ResamplePalette(const char*, double, double, double);
double ResampleWeighted(const char*, double, double, double);
double ResampleEdgeDetection(const char*, double, double, double);
double ResampleTopLeftPoll();
double ResampleCenterPoll();
double ResampleMeanPoll();
double ResampleMedianRGBPoll();
double ResampleMedianLabPoll();
double ResampleModePoll();
double ResampleClusterPoll();
double ResamplePalettePoll();
double ResampleWeightedPoll();
double ResampleEdgeDetectionPoll();
}
