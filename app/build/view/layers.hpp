#pragma once
// The five stitch-view layer surfaces of a build tab, each built from the
// tab's chart model when it is missing.
#include <cstdint>

namespace tavrin {

struct UiTab;
struct BuildTab;

// Whether the four cell layers of a W x H chart fit at the cell size: each
// side within the runtime's surface limit, each layer within its byte limit,
// and the four together within kLayerBudgetBytes.
inline constexpr int64_t kLayerBudgetBytes = int64_t{1} << 30;
bool build_layers_fit(int W, int H, double cellSize);

// Builders: each does nothing while its surface exists; a surface that cannot
// be made is skipped with a debug line.
void build_layer_white_background(BuildTab& t);
void build_layer_template(BuildTab& t);
void build_layer_completed(BuildTab& t);
void build_layer_searched(BuildTab& t);
void build_layer_symbols(BuildTab& t);
// All five, in that order.
void build_stitch_view_layers(BuildTab& t);

// Request 6 of the layer event: every missing layer of the active tab, the
// five stitch-view layers, then the progress and preview images.
void build_rebuild_missing_layers(BuildTab& t, const UiTab& u);

// Lets go of the seven layer surfaces (kept as the tab's spares for the next
// rebuild) and frees the template's pixel copy.
void build_clear_layer_surfaces(BuildTab& t);

}  // namespace tavrin
