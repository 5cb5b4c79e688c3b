#pragma once
// A left press on a colour-list row marks its thread searched over the whole
// chart, or takes the mark off when it is already marked, and records one
// undo entry.
namespace tavrin {

struct BuildTab;
struct BuildInput;

// The row under the pointer this frame.
struct ColourRowHover {
  bool hovered = false;
  int symbol = -1;
  bool markOnClick = false;  // mark when true, unmark when false
  double rowTop = -1;
};

void build_colour_list_click(BuildTab* active, const ColourRowHover& hover, const BuildInput& in);

}  // namespace tavrin
