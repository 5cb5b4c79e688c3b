/* Process and window services: the busy overlay, the single-instance claim,
 * the main window's state and the updater launch. Window handles are passed
 * as text (the runtime's window handle). */
#ifndef TAVRIN_EXTENSION_API_OS_H
#define TAVRIN_EXTENSION_API_OS_H

#include "api/common.h"

TAVRIN_API_BEGIN
double OverlayConfigure(double spokeCount, double spokeWidth, double spokeLength, double outlineWidth,
                        double degreesPerSecond, double innerRadius);
double OverlayStart(const char* windowHandle, double x, double y);
double OverlaySetRegion(double x, double y);
double OverlayStop(void);
double OverlayIsRunning(void);
double ClaimSingleInstance(void);
double IsWindowMinimized(const char* windowHandle);
double LaunchUpdater(void* launchArgs);
TAVRIN_API_END

/* IsWindowMinimized results. */
#define TAVRIN_OS_MINIMIZED 1.0
#define TAVRIN_OS_NOT_MINIMIZED 0.0
#define TAVRIN_OS_BAD_HANDLE (-1.0)

/* LaunchUpdaterArgs: this many NUL-terminated UTF-8 strings back to back, in
 * this order. */
#define TAVRIN_OS_UPDATER_ARG_UPDATER 0     /* the updater program's path */
#define TAVRIN_OS_UPDATER_ARG_WINDOW 1      /* the main window's handle, hexadecimal */
#define TAVRIN_OS_UPDATER_ARG_SOURCE 2      /* the unpacked release's folder */
#define TAVRIN_OS_UPDATER_ARG_DESTINATION 3 /* the install folder */
#define TAVRIN_OS_UPDATER_ARG_PROGRAM 4     /* the program file to start again */
#define TAVRIN_OS_UPDATER_ARG_COUNT 5

#endif
