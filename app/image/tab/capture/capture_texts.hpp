/*
 * Keeps the wording of the capture dialogs and notices in one place as inline constants, so that
 * several sources can include them, and declares the formatter for the rectangle's size.
 */
#pragma once
// Texts of the Capture Chart wizard and the capture tool ("#" breaks a line).
#include <string>

namespace tavrin {

// The closing # signs add empty lines below the message.
inline constexpr const char* kNoBordersText = "No borders detected###";
inline constexpr const char* kCountTooSmallText = "Width or height cannot be less than 1###";
// The number is only wording. The panel's check compares with kCaptureMaxGrid, so the two have to
// be changed together.
inline constexpr const char* kCountTooLargeText = "Width or height cannot exceed 500###";
inline constexpr const char* kVerifyBordersText =
    "Before continuing, verify borders and stitch dimensions are accurate!##                                     Borders:                          Dimensions:##########";
// Shown before the mode is switched, because the switch discards the user's substitutions.
inline constexpr const char* kLeaveDmcModeText = "Returning to Back Stitch Mode will remove all substituted DMC colors.###";
inline constexpr const char* kDeleteBackStitchesText =
    "Are you sure you would like to delete all highlighted back stitches?###";
inline constexpr const char* kResetSubstitutesText = "Are you sure you would like to reset substituted DMC colors?###";
inline constexpr const char* kNonDmcColorsText =
    "                   This image likely contains non DMC colors##To properly set DMC colors:##1.) Use DMC Mode#                 or#2.) Set colors using the Edit Colors button after capturing chart####";
inline constexpr const char* kCannotColourGridText = "Cannot set color to grid";

// "w: " + width + ", h: " + height.
std::string capture_dim_text(double width, double height);

}  // namespace tavrin
