/*
 * Declares the colour operations with C linkage, so that they are called by their plain names.
 * Arguments are doubles or pointers and every result is a double, which means counts and sizes
 * arrive as floating-point values and structured input arrives behind an untyped pointer.
 */
#pragma once
// The colour exports, called through the library's C interface.
extern "C" {
double AdjustBrightness(void* pixels, double pixelCount, double factor);
double AdjustSaturation(void* pixels, double pixelCount, double factor);
double AdjustSharpness(void* pixels, double width, double pixelCount, double amount);
double BufferHasAlpha(void* params);
double CountUniqueColors(void* params);
double FindTransparentPixels(void* pixels, double width, double height);
double FindNonDmcPixels(void* pixels, double pixelCount, void* colours, double colourCount);
double ReplaceColor(void* params, void* pixels);
double DeconfettiImage(void* pixels, double width, double pixelCount, double edgeNeighboursOnly);
double PaintDmcAssignedCells(void* params);
double PaintDmcAssignedCells_Impl(void* params);
double ConvertImageToSrgb(const char* sourcePath, const char* outputPath);
}
