// The dialog kinds as data rows.
#include "dialogs/catalogue.hpp"

#include <algorithm>

namespace tavrin {

// Holds the fixed description of the dialog kinds in a constant table and builds the few texts
// that need values at run time. dialog_row finds a kind's row, from which the button code takes
// the set to create; the row also names the body and any fixed text. The text builders work
// separately from the table and return a finished string to the caller. Throughout, "#" stands for
// a line break and runs of spaces do the horizontal alignment, so both are part of the layout.
extern const char kCaptureIntroText[];
// The closing run of "#" leaves blank lines under the question for the colour and grid choices,
// which dialog_capture_options_body draws at a fixed height of 242. Adding or removing a line
// above shifts the text but not those controls.
const char kCaptureIntroText[] =
    "The Capture Chart tool is designed for capturing an image from a chart.##Before continuing, it's important to "
    "understand that the Capture Chart tool:##1.) Is still in beta and may or may not work with your chart.#2.) Is "
    "only capable of capturing from a chart that is 500 x 500 stitches or less.#3.) Does not generally work well "
    "with AI images, scanned charts or photographs.#4.) At this time it does not support fractional stitches, "
    "french knots or beads.##Please choose from the following characteristics:#######";

// A const at namespace scope is private to its file unless declared extern, and other files refer
// to this array by name.
extern const char kCaptureTermsText[];
// The tick box is drawn 435 below the dialog's top whatever this text says, so a change in the
// number of lines has to be checked against it. The "#" inside the paragraphs are hand-placed
// wraps; rewording a sentence means placing them again.
const char kCaptureTermsText[] =
    "##The Capture Chart tool reconstructs chart data from an image so that it can be edited and rendered within "
    "Tavrin.##                            Capture Chart is provided for charts you are entitled to work with - those "
    "you authored, those you lawfully acquired for your own stitching,#and those held in formats no current "
    "software can open.##                                Charts you authored, and charts you hold the rights to "
    "use commercially, remain entirely yours. Tavrin claims no ownership in anything you#capture, edit, or export, "
    "and places no restriction on selling or distributing patterns you have the rights to sell or distribute.##   "
    "                                                A chart authored by someone else remains their own. "
    "Reconstructing it, or editing what you reconstruct, does not transfer#ownership and does not grant you the "
    "right to distribute or sell the result.##                    Capture reconstructs a chart by interpreting an "
    "image, and the result depends on the quality of that image and on the symbol and thread#assignments you "
    "provide. Reconstructions may be inaccurate or incomplete. Tavrin makes no warranty as to accuracy or "
    "completeness and accepts#no liability for materials, time, or work lost as a result. Verify any "
    "reconstruction against the original before stitching from it.##                                        You "
    "are responsible for ensuring you hold the rights to any chart you capture. Tavrin grants no rights in "
    "third-party work.#####";

namespace {

using B = DialogButtons;
using Y = DialogBody;

// Shared by kinds 2, 38 and 39, which all use the TwoNumbers body, so a change to the spacing
// shows in all three dialogs.
constexpr const char* kSizeText = "#     Width:                        px         ##     Height:                        px## ##";

// Kinds are not consecutive (19 is followed by 23, 36 by 38), so a row's position says nothing
// about its kind. Each kind should appear once, because the lookup stops at the first match. A
// null text differs from an empty one: null marks a text that the opener supplies, while kinds 1,
// 51 and 52 pass an empty string.
constexpr DialogRow kRows[] = {
    {0, "messageBoxDeleteTab", "Are you sure you would like to delete?#####", B::ContinueCancel, Y::DeleteTab},
    {1, "messageBoxColorPicker", "", B::OkayCancel, Y::ColourPicker},
    {2, "messageBoxCropSize", kSizeText, B::ContinueCancel, Y::TwoNumbers},
    {3, "messageBoxCropTooLarge", "Cropped image cannot exceed original image width or height.###", B::Okay, Y::None},
    {4, "messageBoxResizeTooLarge", "Resized image cannot exceed original image width or height.###", B::Okay,
     Y::None},
    {5, "messageBoxCanvasTooLarge", "Canvas image cannot exceed 500 x 500 px!###", B::Okay, Y::None},
    {6, "messageBoxInvalidEntry", nullptr, B::Okay, Y::None},
    {7, "messageBoxCellTooSmall", "Width and height must be no less than 2.###", B::Okay, Y::None},
    {8, "messageBoxSaveFailed", "Failed to save files##Update cancelled.###", B::Okay, Y::None},
    {9, "messageBoxFileSaved", "    File saved    ###", B::Okay, Y::None},
    {10, "messageBoxAllFilesSaved", "  All files saved  ###", B::Okay, Y::None},
    {11, "messageBoxCriteriaFailed", nullptr, B::Okay, Y::Criteria},
    {12, "", nullptr, B::Okay, Y::Criteria},
    {13, "", nullptr, B::Okay, Y::None},
    {14, "", nullptr, B::Okay, Y::None},
    {15, "", nullptr, B::Okay, Y::None},
    {16, "", nullptr, B::Okay, Y::None},
    {17, "", nullptr, B::Okay, Y::None},
    {18, "", nullptr, B::Okay, Y::None},
    {19, "messageBoxPdfImportFailed", "            Failed to import PDF##No embedded images detected.####", B::Okay,
     Y::None},
    {23, "", nullptr, B::Okay, Y::None},
    {24, "messageBoxRenameClash", "       Failed to rename file##File name is currently in use.###", B::Okay,
     Y::None},
    {25, "messageBoxOpenFailed", "Unexpected error! Could not open file!###", B::Okay, Y::None},
    {27, "messageBoxNewProjectChooser", "      Choose from one of the following:     #########", B::ContinueCancel,
     Y::NewProject},
    {28, "messageBoxHelpInfo", nullptr, B::Okay, Y::None},
    {29, "messageBoxNonDmcColors",
     "                   This image likely contains non DMC colors##To properly set DMC colors:##1.) Use DMC Mode#"
     "                 or#2.) Set colors using the Edit Colors button after capturing chart####",
     B::ContinueCancel, Y::None},
    {30, "messageBoxIncompleteStitch", nullptr, B::Okay, Y::None},
    {31, "messageBoxAllStitchesCompleted", "All stitches completed###", B::Okay, Y::None},
    {32, "messageBoxDeleteBackStitches", "Are you sure you would like to delete all highlighted back stitches?###",
     B::ContinueCancel, Y::None},
    {33, "messageBoxResetSubstitutes", "Are you sure you would like to reset substituted DMC colors?###",
     B::ContinueCancel, Y::None},
    {34, "messageBoxLeaveBackStitchMode", "Returning to Back Stitch Mode will remove all substituted DMC colors.###",
     B::ContinueCancel, Y::None},
    {35, "messageBoxExitCapture", "Are you sure you want to exit?###", B::ContinueCancel, Y::None},
    {36, "messageBoxEndProgram", nullptr, B::Okay, Y::None},
    {38, "messageBoxResizeImageSize", kSizeText, B::ContinueCancel, Y::TwoNumbers},
    {39, "messageBoxResizeCanvasSize", kSizeText, B::ContinueCancel, Y::TwoNumbers},
    {40, "messageBoxGridCellSize", nullptr, B::ContinueCancel, Y::TwoNumbers},
    {41, "messageBoxSizeOutOfRange", nullptr, B::Okay, Y::None},
    {42, "messageBoxNoBorders", "No borders detected###", B::Okay, Y::None},
    {43, "messageBoxRenameProject", nullptr, B::ContinueCancel, Y::OneString},
    {44, "messageBoxUpdateAvailable", nullptr, B::ContinueCancel, Y::None},
    {48, "messageBoxCaptureIntro", kCaptureIntroText, B::ContinueCancel, Y::CaptureOptions},
    {49, "messageBoxCaptureTerms", kCaptureTermsText, B::Terms, Y::Terms},
    {50, "messageBoxVerifyBorders",
     "Before continuing, verify borders and stitch dimensions are accurate!##                                     "
     "Borders:                          Dimensions:##########",
     B::ContinueCancel, Y::BorderExample},
    {51, "messageBoxMyStash", "", B::MyStash, Y::MyStash},
    {52, "messageBoxAddText", "", B::OkayCancel, Y::AddText},
};

// Its kind of -1 matches no row of the table, and its None values let callers use the result
// without a null check.
constexpr DialogRow kNoRow{-1, "", nullptr, B::None, Y::None};

}  // namespace

// Returns a reference to constant data that lives as long as the program, so callers may keep it.
// An unknown kind is not an error: dialog_create_buttons, for example, then creates no buttons.
const DialogRow& dialog_row(int kind) {
  for (const DialogRow& r : kRows)
    if (r.kind == kind) return r;
  return kNoRow;
}

// Each outcome is appended straight after its condition, so an empty one leaves the line ending in
// the colon and a space. dialog_criteria_body draws its marks at fixed heights of 64 and 100, so
// the line breaks before the two conditions must stay in step with them.
std::string criteria_failed_text(bool build, const std::string& colours, const std::string& position) {
  std::string title =
      build ? "                                                Failed to build                                           "
              "##1.) Color palette is smaller or equal to 80: "
            : "                                           Failed to export chart                                    "
              "##1.) Color palette is smaller or equal to 80: ";
  // The sum starts from a std::string, which makes every "+" an append; two bare literals could
  // not be added. The doubled "#" leaves one blank line between the conditions, and the three
  // before the closing advice leave two.
  return title + colours + "#" + "#2.) All colors converted to DMC colors: " + position + "#" + "#" +
         "#Use the Edit Colors button to change color palette to DMC colors." + "####";
}

// Prints the coordinates as given, without adding one, and keeps the line the same length for
// ordinary sizes by giving up one leading space for each digit beyond two.
std::string incomplete_stitch_text(long long x, long long y) {
  std::string pad(22, ' ');
  // For (12, 345) there are five digits, so the cut is 3 and 19 spaces remain; for (3, 7) the cut
  // is 0 and all 22 stay. Both lines come to 28 characters. A minus sign counts as a digit here.
  size_t cut = std::to_string(x).size() + std::to_string(y).size();
  // The sizes are unsigned, so the test comes before the subtraction to rule out wrapping below
  // zero.
  cut = cut > 2 ? cut - 2 : 0;
  // Very long numbers can ask for more than the 22 spaces there are; the cut is then capped and
  // the padding ends up empty.
  pad.erase(0, std::min(cut, pad.size()));
  return "Incomplete stitch detected at##" + pad + "(" + std::to_string(x) + ", " + std::to_string(y) + ")" + "####";
}

// The version goes in unchanged between fixed runs of spaces, so a longer one widens its line
// instead of using up padding as incomplete_stitch_text does. A "#" inside it would be shown as a
// line break.
std::string update_available_text(const std::string& version) {
  return "         New version available!##                        " + version + std::string(24, ' ') + "#" +
         "#Would you like to download it?" + "#(Your changes will be saved)" + "####";
}

}  // namespace tavrin
