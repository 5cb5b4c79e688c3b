#pragma once
// Test hook of the software renderer's vector code.

namespace rt::gfx {

// The widest vector instructions the renderer may use: 0 none, 1 SSE2,
// 2 AVX2, each only where the build and the CPU have it (2 at start). Every
// level draws the same pixels. Returns the level asked before.
int set_vector_level(int level);

}  // namespace rt::gfx
