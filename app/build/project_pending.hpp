#pragma once
// The build tab's services that opening a build project calls, each on the
// active slot `tabIndex`.
namespace tavrin {

struct Controller;

// Fills buffBuildBackStitchSegments and buildBackStitchSegmentCount from the
// back-stitch layer (none and 0 when extraction fails).
void build_extract_back_stitch_segments(Controller& c);
// Rebuilds the tab's colour -> row and colour -> count tables.
void build_map_colors_to_indices_and_totals(Controller& c);
// Writes 0 into the completed and searched buffers of every fabric cell
// without quarter stitches.
void build_clear_fabric_completed_and_searched(Controller& c);
// Sets buildTotalStitches and buildProgress.
void build_calculate_progress(Controller& c);
// Sets buildSymbolsInfoFlash from the searched buffer.
void build_calculate_prior_searched_stitches(Controller& c);
// Frees every surface of the build tab in the slot.
void build_clear_all_surfaces(Controller& c, int slot);

}  // namespace tavrin
