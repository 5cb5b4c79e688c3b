/* Resampling: one launch and one poll export per method. A launch reads the
 * picture from the work file (width x height RGBA rows, no header), starts
 * the method's job and returns at once; the job writes the result back into
 * the same file. The lookup tables it needs lie beside the work file. */
#ifndef TAVRIN_EXTENSION_API_RESAMPLE_H
#define TAVRIN_EXTENSION_API_RESAMPLE_H

#include "api/colour.h"

TAVRIN_API_BEGIN
double ResampleTopLeft(const char* path, double width, double height, double cell);
double ResampleCenter(const char* path, double width, double height, double cell);
double ResampleMean(const char* path, double width, double height, double cell);
double ResampleMedianRGB(const char* path, double width, double height, double cell);
double ResampleMedianLab(const char* path, double width, double height, double cell);
double ResampleMode(const char* path, double width, double height, double cell);
double ResampleCluster(const char* path, double width, double height, double cell);
double ResamplePalette(const char* path, double width, double height, double cell);
double ResampleWeighted(const char* path, double width, double height, double cell);
double ResampleEdgeDetection(const char* path, double width, double height, double cell);
double ResampleTopLeftPoll(void);
double ResampleCenterPoll(void);
double ResampleMeanPoll(void);
double ResampleMedianRGBPoll(void);
double ResampleMedianLabPoll(void);
double ResampleModePoll(void);
double ResampleClusterPoll(void);
double ResamplePalettePoll(void);
double ResampleWeightedPoll(void);
double ResampleEdgeDetectionPoll(void);
TAVRIN_API_END

/* Launch results. */
#define TAVRIN_RESAMPLE_STARTED 1.0
#define TAVRIN_RESAMPLE_REFUSED 0.0
/* Poll results: finished, failed; any other value is the job's progress. */
#define TAVRIN_RESAMPLE_DONE 1.0
#define TAVRIN_RESAMPLE_FAILED (-1.0)

/* The work file and its folder in the program's save area. */
#define TAVRIN_RESAMPLE_FOLDER "Temp/Resample/"
#define TAVRIN_RESAMPLE_WORK_FILE "workingBuff.bin"

/* The one source row that the top-left (method 0) and centre (method 1)
 * jobs read for result row r; -1 for the other methods, which read every row
 * of a block. The work file of a top-left or centre job needs only these rows
 * written: the others may be left as holes of the file's full length. */
static inline long long TavrinResampleSampledRow(int method, long long r, long long cell) {
  return method == 0 ? r * cell : method == 1 ? r * cell + cell / 2 : -1;
}

#endif
