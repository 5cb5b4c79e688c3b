#pragma once
// The update check and the hand-off to the updater. Until they are built no
// download starts.
namespace tavrin {

struct Controller;

// Starts downloading the version manifest.
void start_manifest_download(Controller& c);
// Starts downloading the release package the user accepted.
void start_update_download(Controller& c);
// While an update is awaited: once the package is there, unpacks it, starts
// the updater and ends the program.
void update_hand_off(Controller& c);

}  // namespace tavrin
