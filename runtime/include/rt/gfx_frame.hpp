#pragma once
// The graphics side of the frame loop: the loop sizes the application
// surface, sets the display size, runs one pass per visible view and one GUI
// pass, and presents the application surface. Also the test hooks.
#include <cstdint>
#include <functional>
#include <string>

#include "rt/gfx_surface.hpp"
#include "rt/handles.hpp"

namespace rt::gfx {

// Sets what display_get_width/_height report.
void set_display_size(int w, int h);
// Makes the application surface exist at w x h: recreates it when it was
// lost, resizes (clearing) it when its size differs, else leaves it alone.
void application_surface_fit(int w, int h);

// Starts the pass of view i: drawing goes into the view's surface (or the
// application surface), room coordinates are mapped through the view's
// camera into its port, drawing is clipped to the port, and view_current()
// is i. Raises rt::Error for an index outside 0-7.
void begin_view_pass(int view);
// Starts the GUI pass: drawing goes into the application surface in window
// pixels, with no camera, clipped to the surface.
void begin_gui_pass();
// Ends the pass: the target stack is emptied, view_current() is 0 again.
void end_pass();
// Maps window pixel (wx, wy) through view i's port and camera into room
// coordinates; false when the view index is invalid or its port is empty.
bool window_to_room(int view, double wx, double wy, double& room_x, double& room_y);

// The frame's picture. After application_surface_fit, frame_capture_begin
// holds back every drawing call into the application surface (each with its
// drawing state) until frame_capture_end. That draws them, unless they equal
// the previous frame's calls in order, arguments, state, target sizes and the
// content of every surface, sprite and font they read, and the frame begins
// by clearing the whole application surface: then the surface already holds
// the picture and nothing is drawn. Reading the application surface's pixels
// during the frame, or changing a surface a held call reads, draws the held
// calls at once. Returns whether the picture was drawn (changed).
void frame_capture_begin();
bool frame_capture_end();
// Number of frames whose picture frame_capture_end drew.
uint64_t frames_drawn();
// A number that changes with anything drawing can read on this side: the
// pixels of any surface, a sprite, font or shader made or removed, a view or
// camera set. The frame loop compares it to tell a still screen.
uint64_t inputs_version();
// The application surface's pixels to present (read only).
SurfacePixels window_pixels();
// The content version of the application surface: it changes with every
// change of its pixels, and is 0 while it does not exist. Reads nothing else.
uint64_t window_pixels_version();
// Calls before_change once, just before the application surface's pixels
// next change or are freed: a drawing call into it (or the frame's held
// calls drawn), a write through its pixels, a copy or buffer into it, its
// loss, or reset(). application_surface_fit gives no call: its caller knows
// the size it asks for. A later watch replaces the earlier one; an empty
// function ends it.
void watch_window_pixels(std::function<void()> before_change);

// Loads the game data (sprites and fonts) listed in <folder>/gamedata.json,
// with file names relative to the folder. Returns false when the file does
// not exist; raises rt::Error naming the fault when it is malformed or names
// a file that cannot be loaded.
bool load_game_data(const std::string& folder);

// Test hook: every surface is lost at once (handles stay issued,
// surface_exists turns false), as when the display device is reset.
void lose_all_surfaces();
// Returns the whole graphics state to its start: frees every surface,
// sprite, font, camera and shader, and resets drawing settings and views.
void reset();

}  // namespace rt::gfx
