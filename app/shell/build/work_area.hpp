#pragma once
// The build tab's view 1 and its command stage: they hand the stitch view's
// sections and the commands the records of the active slot.
#include "build/tab/frame_input.hpp"

namespace tavrin {

struct Controller;

// View 1: fade-in, background, ornaments, then one content.
Pass build_work_area(Controller& c, BuildInput& in);
// The release notes in place of the work area's content; closing them clears
// the setting that shows them and saves the settings.
void build_release_notes_panel(Controller& c, BuildInput& in);
// The stitch view's rulers while the grid is on, then F1 / F2, which switch
// to the previous or next tab and end the call.
Pass build_rulers_tab_keys(Controller& c, BuildInput& in);
// The command gate, the work-area keys, the inspect window or the toolbar
// keys and wheel zoom, the pane divider.
Pass build_command_stage(Controller& c, BuildInput& in);

}  // namespace tavrin
