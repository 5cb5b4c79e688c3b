#pragma once
// The padding switch of the settings page, across the records it touches.
namespace tavrin {

struct Controller;

// Turns the active build tab's fabric padding on or off, drops the ledger
// pages of the old size and shows the tab again.
void toggle_build_padding(Controller& c);

}  // namespace tavrin
