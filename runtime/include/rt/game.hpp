#pragma once
// The game: one room, the frame loop, the game speed and the hooks through
// which the graphics side draws each pass. The order of one frame is written
// down in docs/runtime-loop.md.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "rt/instance.hpp"

namespace rt {

inline constexpr int gamespeed_fps = 0;
inline constexpr int gamespeed_microseconds = 1;

struct RoomInstance {
  double x = 0, y = 0, depth = 0;
  ObjectIndex object = -1;
};

struct RoomSetup {
  int width = 1024, height = 768;
  uint32_t background_colour = 0;  // 0xBBGGRR
  bool show_background_colour = true;
  std::vector<RoomInstance> instances;  // created in this order at room start
  std::function<void()> creation_code;  // runs after their Create events
};

enum class BackendKind { Sdl, Headless };

struct GameOptions {
  BackendKind backend = BackendKind::Headless;
  int window_width = 1024, window_height = 768;
  std::string caption;
};

// Opens the window (or the headless stand-in) and enters the room: creates
// its instances and runs its creation code. Raises rt::Error when the window
// cannot be opened. Ends a game that is still open first.
void game_start(const GameOptions& options, const RoomSetup& room);
// Runs frames until the game ends; returns the exit status (0, or 1 after an
// unhandled error). The SDL backend paces frames at the game speed.
int game_run();
// Runs exactly n frames without pacing (headless tests); returns false once
// the game has ended.
bool game_step(int n = 1);
bool game_running();
// 0, or 1 once an error escaped to the unhandled-error handler.
int game_exit_status();
// Destroys every instance without events and closes the window; used between
// tests and at exit.
void game_shutdown();

// Ends the game after the current frame: the Game End event runs once for
// every instance, then the loop stops.
void game_end();
void game_set_speed(double value, int type = gamespeed_fps);
double game_get_speed(int type = gamespeed_fps);
// Frames drawn in the last whole second, and the rate the last frame's work
// alone would allow.
double fps();
double fps_real();
// Number of frames run so far.
uint64_t game_frame_count();

// Still screens. A frame at rest runs every event but Draw and Draw GUI and
// keeps the window's picture: it has no input (no event from the window at
// all, no key or button held), no key press, alarm or async event, no alarm
// counting, no instance made or destroyed, the window size, views, cameras,
// surfaces, sprites and fonts as after the last frame that drew, and that
// frame and the ones before it drew the same picture with none of these.
// Drawing at rest would then give the same picture again, as long as the Draw
// events change nothing that shows later: an event that counts frames, polls
// work done elsewhere or waits for time to pass calls frame_keep_drawing()
// every frame it does so, and the next frame draws.
enum class StillFrames {
  Draw,   // every frame draws (the headless default)
  Check,  // every frame draws; a frame at rest that changes the picture ends
          // the game with an error naming the missing frame_keep_drawing()
  Skip,   // a frame at rest does not draw (the window's default)
};
void game_set_still_frames(StillFrames mode);
StillFrames game_get_still_frames();
void frame_keep_drawing();
// Number of frames that ran their Draw events.
uint64_t game_draw_count();

void room_set_background_colour(uint32_t colour);
uint32_t room_get_background_colour();
int room_width();
int room_height();
void layer_force_draw_depth(bool force, double depth);
bool layer_is_draw_depth_forced();
double layer_get_forced_depth();

// The payload of the Async Dialog and Async HTTP events.
class AsyncLoad {
 public:
  using Value = std::variant<double, std::string>;
  void set(const std::string& key, Value value) { values_[key] = std::move(value); }
  bool has(const std::string& key) const { return values_.count(key) != 0; }
  // A number entry, or 0 when missing or text.
  double number(const std::string& key) const;
  // A text entry, or "" when missing or a number.
  std::string text(const std::string& key) const;
  const std::map<std::string, Value>& values() const { return values_; }

 private:
  std::map<std::string, Value> values_;
};
// The payload of the async event being run; empty outside one.
const AsyncLoad& async_load();
// The same payload as a map, made on first use within the event and
// destroyed after it; none outside an async event.
DsMap async_load_map();

enum class AsyncKind { Dialog, Http };
// Queues an async event for the next async phase; safe from any thread.
void post_async_event(AsyncKind kind, AsyncLoad payload);

// Pixels owned elsewhere: RGBA, 8 bits per channel, rows top down and
// `stride` bytes apart; `version` changes whenever they do.
struct PixelView {
  const uint8_t* data = nullptr;
  int width = 0, height = 0;
  int64_t stride = 0;
  uint64_t version = 0;
};

// How the frame is drawn (rt/loop_graphics.hpp connects the graphics
// runtime); without hooks the window image is the room's background colour.
struct View {
  bool visible = false;
  double port_x = 0, port_y = 0, port_w = 0, port_h = 0;
  double cam_x = 0, cam_y = 0, cam_w = 0, cam_h = 0;
};
struct GraphicsHooks {
  // Whether views are on; when off, one pass covers the whole window 1:1.
  std::function<bool()> views_enabled;
  std::function<View(int)> view;  // views 0-7
  // Maps a window point through view i into room coordinates (optional;
  // without it the port and camera rectangles are used); false when the
  // view cannot map it.
  std::function<bool(int, double, double, double&, double&)> window_to_room;
  std::function<void(int window_w, int window_h, uint32_t background, bool clear)> frame_begin;
  std::function<void(int)> begin_view_pass;
  std::function<void()> begin_gui_pass;
  std::function<void()> end_pass;
  // After the GUI pass: whether the picture differs from the last frame's
  // (optional; without it every frame counts as changed). An unchanged frame
  // is not presented again, unless the window asks for it (exposed, resized).
  std::function<bool()> frame_end;
  // The finished window image, in place: the graphics side's own pixels,
  // presented without a copy.
  std::function<PixelView()> window_picture;
  // The version window_picture would give now, with no other effect.
  std::function<uint64_t()> window_picture_version;
  // A number that changes with anything the Draw events may read on the
  // graphics side (optional): still screens compare it.
  std::function<uint64_t()> inputs_version;
  // Calls the function once just before the pixels window_picture gave next
  // change or are freed (except by a refit of the window size, which the
  // loop sees coming); a later watch replaces it, an empty function ends it.
  std::function<void(std::function<void()>)> watch_window_picture;
};
void set_graphics_hooks(GraphicsHooks hooks);
// The size of the screen the game's window is on; false when there is none
// (headless, or no game).
bool loop_display_size(int& w, int& h);
// The view being drawn, or -1 outside a view pass.
int loop_view_current();

}  // namespace rt
