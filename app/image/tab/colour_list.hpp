#pragma once
// The colour list's status colours.
#include <string>

#include "rt/gfx_colour.hpp"

namespace tavrin {

// The colour of a palette row's status line: green "in stash" (lighter in
// the light scheme), orange "modified" and "sub from stash", red "not in
// stash", else the text colour.
rt::Colour colour_list_status_colour(const std::string& subText, bool lightMode, rt::Colour text);

}  // namespace tavrin
