#pragma once
// Progress and searched counts (the install steps and the undo step call
// them through build/project_pending.hpp).
namespace tavrin {

struct BuildTab;

// Recounts whether any stitch of `symbol` is still searched, quarters
// included, after searched marks of that symbol were removed.
void build_calculate_new_searched_stitches(BuildTab* active, int symbol);

}  // namespace tavrin
