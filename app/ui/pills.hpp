#pragma once
// Pill buttons: a filled rounded rectangle around a one-line label showing a
// state. They draw and answer whether the pointer is over them (and they are
// enabled); the caller acts on its own click.
#include <string>

namespace tavrin {

struct Controller;

// A per-tab pill: the state GMS2ButtonState[tab][row][number] of the active
// tab; "N/A" when there is none.
bool draw_gms2_toggle_button(Controller& c, double row, double number, double x, double y, const std::string& off,
                             const std::string& on, double margin, bool disabled);
// A program-wide pill of two states.
bool draw_gms2_toggle_global_button(Controller& c, double number, double x, double y, const std::string& off,
                                    const std::string& on, double margin, bool disabled);
// A program-wide pill of three states; "N/A" when disabled with the N/A flag.
bool draw_gms2_cycle_3_global_button(Controller& c, double number, double x, double y, const std::string& label0,
                                     const std::string& label1, const std::string& label2, double margin, bool na,
                                     bool disabled);

}  // namespace tavrin
