#pragma once
// Pieces shared by the frame loop's sources: the window backends, the input
// snapshot, debug output and child processes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rt/crash.hpp"
#include "rt/game.hpp"

namespace rt::detail {

struct InputEvent {
  enum class Type { KeyDown, KeyUp, Text, MouseMove, ButtonDown, ButtonUp, Wheel, Quit };
  InputEvent() = default;
  InputEvent(Type t, int c = 0) : type(t), code(c) {}
  Type type = Type::Quit;
  int code = 0;  // key (virtual-key number), button, wheel steps
  bool repeat = false;
  double x = 0, y = 0;
  std::string text;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Adds the input events since the last call; true when anything at all
  // arrived, also what the input snapshot does not see (a window event).
  virtual bool poll(std::vector<InputEvent>& out) = 0;
  // Shows the frame's picture. The pixels stay the caller's: a backend reads
  // them only during the call (the headless readers get the picture last
  // presented through presented_picture).
  virtual void present(const PixelView& picture) = 0;
  virtual void size(int& w, int& h) const = 0;
  virtual void set_size(int w, int h) = 0;
  virtual void set_min_size(int w, int h) = 0;
  virtual void set_caption(const std::string& caption) = 0;
  virtual std::string caption() const = 0;
  virtual uint64_t native_handle() const = 0;
  virtual bool minimized() const = 0;
  virtual bool focus() const = 0;
  virtual bool fullscreen() const = 0;
  virtual void set_cursor(int cursor) = 0;
  virtual bool clipboard_has_text() = 0;
  virtual std::string clipboard_get_text() = 0;
  virtual void clipboard_set_text(const std::string& text) = 0;
  // Blocking notice with one button.
  virtual void message_box(const std::string& text) = 0;
  // Whether frames are paced in real time.
  virtual bool paced() const = 0;
  // True when the backend holds a window-system connection that must not be
  // torn down during process exit (see Game's destructor).
  virtual bool keep_at_exit() const { return false; }
  // The size of the screen the window is on; false when there is none.
  virtual bool display_size(int& w, int& h) const = 0;
  virtual bool headless() const = 0;
  // True once after the window lost its picture (exposed, resized, shown
  // again), so the next frame presents even when unchanged.
  virtual bool take_redraw_request() { return false; }
};

std::unique_ptr<Backend> make_headless_backend(int w, int h, const std::string& caption);
std::unique_ptr<Backend> make_sdl_backend(int w, int h, const std::string& caption);

// The backend of the running game, or null.
Backend* backend();
// The headless backend of the running game; raises rt::Error when the game is
// not headless or not started.
class HeadlessBackend;
HeadlessBackend& headless_backend();

// Input snapshot.
void input_reset();
void input_begin_frame(const std::vector<InputEvent>& events);
const std::vector<int>& input_keys_pressed_this_frame();
// Whether a key or a mouse button is held down.
bool input_any_held();

// Room coordinates of a window point for mouse_x/mouse_y.
void room_point(double wx, double wy, double& rx, double& ry);

// Debug output (one entry per call).
void debug_out(const std::string& text);

// Runs program with the arguments (no shell), waits for it and gives its
// standard output and exit status. Returns nullopt when it cannot be started.
struct ChildResult {
  int exit_status = -1;  // -1 when it ended by a signal
  std::string out;
};
std::optional<ChildResult> run_child(const std::string& program, const std::vector<std::string>& args,
                                     bool capture_output);
// Starts program without waiting for it; returns whether it started.
bool spawn_detached(const std::string& program, const std::vector<std::string>& args);

// Dialog answers of a headless game (scripted queue).
struct ScriptedAnswer {
  bool status = false;
  std::string text;
};
std::optional<ScriptedAnswer> next_scripted_prompt();
std::optional<std::string> next_scripted_file();
void record_message(const std::string& text);
void record_dialog(const std::string& what);
const std::string& dialog_program_override();
void dialogs_reset();

// Hands an escaped error's record to the program's handler, or shows it.
void report_unhandled(const ErrorRecord& record);

// Text of the window id as 16 upper-case hexadecimal digits.
std::string handle_text(uint64_t id);

// Fills rgba with w x h pixels of a 0xBBGGRR colour, opaque.
void fill_rgba(std::vector<uint8_t>& rgba, int w, int h, uint32_t colour);

// The picture last presented, RGBA rows top down, and its size; empty before
// the first frame.
std::vector<uint8_t> presented_picture(int& w, int& h);

}  // namespace rt::detail

namespace rt::detail {
// Asks every waited-for child still running to end (shutdown).
void stop_children();
// Ends every download early (a cancelled one leaves no file) and waits for
// the workers.
void http_cancel_all();
// Ends every unpacking job early and waits for its worker.
void zip_cancel_all();
// Ids for dialog and download requests, unique in the process.
double next_request_id();
}  // namespace rt::detail
