#pragma once
// Hiding the release notes once their close button is clicked, on any tab.
namespace tavrin {

struct Controller;

// Notes shown at start-up stay off in the saved settings; notes opened from
// the help page close their page.
void hide_release_notes(Controller& c);

}  // namespace tavrin
