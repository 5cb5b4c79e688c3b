#pragma once
// The graphics half of the runtime: surfaces, drawing, sprites, text, views.
#include "rt/gfx_colour.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
