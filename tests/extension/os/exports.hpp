/*
 * Arguments cross this interface as doubles or pointers and every result is a double, so flags and
 * outcomes come back as numbers such as 1, 0 or -1.
 */
#pragma once
// The OS-service exports, called through the library's C interface.
extern "C" {
double OverlayConfigure(double spokeCount, double spokeWidth, double spokeLength, double outlineWidth,
                        double degreesPerSecond, double innerRadius);
double OverlayStart(const char* windowHandle, double x, double y);
double OverlaySetRegion(double x, double y);
double OverlayStop();
double OverlayIsRunning();
double ClaimSingleInstance();
double IsWindowMinimized(const char* windowHandle);
double LaunchUpdater(const void* launchArgs);
}
