#pragma once
// The build tab's services that opening a build project calls, each on the
// tab being opened (`active`, nullptr when no tab is active).
namespace tavrin {

struct BuildTab;

// Fills buffBuildBackStitchSegments and buildBackStitchSegmentCount from the
// back-stitch layer (none and 0 when extraction fails).
void build_extract_back_stitch_segments(BuildTab& t);
// Rebuilds the tab's colour -> row and colour -> count tables.
void build_map_colors_to_indices_and_totals(BuildTab* active);
// Writes 0 into the completed and searched buffers of every fabric cell
// without quarter stitches.
void build_clear_fabric_completed_and_searched(BuildTab* active);
// Sets buildTotalStitches and buildProgress.
void build_calculate_progress(BuildTab* active);
// Sets buildSymbolsInfoFlash from the searched buffer.
void build_calculate_prior_searched_stitches(BuildTab* active);
// Frees every surface of the build tab, spares included.
void build_free_tab_surfaces(BuildTab& t);

}  // namespace tavrin
