// The frame loop: room start, the events of one frame, async events, drawing
// through the graphics hooks, pacing and game end.
#include "rt/game.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "rt/crash.hpp"
#include "rt/ds.hpp"
#include "rt/error.hpp"
#include "internal.hpp"
#include "world.hpp"

namespace rt {
namespace {

using Clock = std::chrono::steady_clock;

struct Game {
  std::unique_ptr<detail::Backend> backend;
  bool running = false;
  bool end_requested = false;
  int exit_status = 0;
  double speed = 60;  // frames per second
  RoomSetup room;
  uint64_t frames = 0;
  double fps = 0, fps_real = 0;
  int frames_this_second = 0;
  Clock::time_point second_start{};
  bool force_depth = false;
  double forced_depth = 0;
  int view_current = -1;
  GraphicsHooks hooks;
  int image_w = 0, image_h = 0;  // the size of the picture last presented
  uint32_t image_fill = 0;       // its colour, without graphics hooks
  bool presented = false;        // the backend has shown a picture
  // The picture last presented, for a headless game's readers: read in place
  // from the graphics side's pixels until they are about to change, then
  // from `kept`, a copy taken at that moment (and the fill colour's picture
  // without graphics hooks). No copy is taken while the frame's own drawing
  // replaces it (`replacing`), since that picture is presented next.
  PixelView shown;
  std::vector<uint8_t> kept;
  bool shown_kept = false;
  bool keep_shown = false;  // readers may ask for the picture later (headless)
  bool replacing = false;

  Game() = default;
  Game(Game&&) = default;
  Game& operator=(Game&&) = default;
  // Static destruction runs when the process exits without game_shutdown(),
  // which is how Xlib ends a program whose X server went away. Closing the
  // SDL window then waits forever on the dead connection, so a window backend
  // is let go instead; the process is ending anyway.
  ~Game() {
    if (backend && backend->keep_at_exit()) (void)backend.release();
  }
};

Game& game() {
  static Game g;
  return g;
}

struct AsyncQueue {
  std::mutex mutex;
  std::deque<std::pair<AsyncKind, AsyncLoad>> events;
};

AsyncQueue& async_queue() {
  static AsyncQueue q;
  return q;
}

const AsyncLoad*& current_async() {
  static const AsyncLoad* p = nullptr;
  return p;
}

DsMap& current_async_map() {
  static DsMap m;
  return m;
}

View default_view() {
  View v;
  int w = 0, h = 0;
  if (game().backend) game().backend->size(w, h);
  v.visible = true;
  v.port_w = v.cam_w = w;
  v.port_h = v.cam_h = h;
  return v;
}

bool views_enabled() {
  const GraphicsHooks& h = game().hooks;
  return h.views_enabled && h.view && h.views_enabled();
}

View view_of(int i) { return views_enabled() ? game().hooks.view(i) : (i == 0 ? default_view() : View{}); }

bool port_contains(const View& v, double wx, double wy) {
  return v.visible && wx >= v.port_x && wx < v.port_x + v.port_w && wy >= v.port_y && wy < v.port_y + v.port_h;
}

// Ends the game after an escaped error.
void fail_with_current_exception() {
  ErrorRecord record = error_record_from_current_exception();
  detail::report_unhandled(record);
  game().running = false;
  game().exit_status = 1;
}

void each_instance(const char* event, void (Instance::*method)()) {
  detail::walk_instances(all, [&](Instance& i) { detail::run_event(i, event, [&] { (i.*method)(); }); });
  detail::purge_dead();
}

// An alarm counts down only on an object with an event for it. The event
// runs in the frame the count reaches 0; the alarm reads 0 for the rest of
// that frame and -1 from the next one. A 0 set directly rests at -1 without
// firing.
void run_alarms() {
  detail::walk_instances(all, [](Instance& i) {
    for (int a = 0; a < 12; ++a) {
      if (!object_has_alarm_event(i.object_index(), a)) continue;
      double& v = i.alarm[static_cast<size_t>(a)];
      if (v <= 0) {
        if (v > -1) v = -1;
        continue;
      }
      v -= 1;
      if (v <= 0) {
        v = 0;
        detail::run_event(i, "Alarm_" + std::to_string(a), [&] { i.on_alarm(a); });
      }
    }
  });
  detail::purge_dead();
}

void run_key_presses() {
  for (int vk : detail::input_keys_pressed_this_frame()) {
    detail::walk_instances(all, [&](Instance& i) {
      detail::run_event(i, "KeyPress_" + std::to_string(vk), [&] { i.on_key_press(vk); });
    });
  }
  detail::purge_dead();
}

void run_async_events() {
  std::deque<std::pair<AsyncKind, AsyncLoad>> events;
  {
    std::lock_guard lock(async_queue().mutex);
    events.swap(async_queue().events);
  }
  for (auto& [kind, load] : events) {
    current_async() = &load;
    struct Reset {
      ~Reset() {
        current_async() = nullptr;
        if (ds_exists(current_async_map())) ds_map_destroy(current_async_map());
        current_async_map() = DsMap::none();
      }
    } reset;
    detail::walk_instances(all, [&, kind = kind](Instance& i) {
      if (kind == AsyncKind::Dialog) {
        detail::run_event(i, "Other_63", [&] { i.on_async_dialog(); });
      } else {
        detail::run_event(i, "Other_62", [&] { i.on_async_http(); });
      }
    });
    detail::purge_dead();
  }
}

void draw_instances(const char* event, void (Instance::*method)()) {
  for (Instance* i : detail::draw_order()) {
    if (!detail::instance_alive(*i) || !i->visible) continue;
    detail::run_event(*i, event, [&] { (i->*method)(); });
  }
  detail::purge_dead();
}

// Whether `shown` still reads the very pixels that were presented.
bool shown_in_place() {
  const Game& g = game();
  return g.shown.data != nullptr && g.hooks.window_picture_version &&
         g.hooks.window_picture_version() == g.shown.version;
}

void copy_rows(const PixelView& p, std::vector<uint8_t>& out) {
  const size_t row = static_cast<size_t>(p.width) * 4;
  out.resize(row * static_cast<size_t>(p.height));
  for (int y = 0; y < p.height; ++y) std::memcpy(out.data() + row * static_cast<size_t>(y), p.data + p.stride * y, row);
}

// Before the presented pixels change (the watch, or a refit of the window
// size), a headless game copies them for its readers.
void keep_presented_picture() {
  Game& g = game();
  if (!g.keep_shown || g.shown_kept || g.replacing) return;
  if (shown_in_place()) {
    copy_rows(g.shown, g.kept);
    g.shown = {g.kept.data(), g.shown.width, g.shown.height, int64_t{g.shown.width} * 4, 0};
  } else {
    g.shown = {};  // gone unwatched: there is nothing left to show
  }
  g.shown_kept = true;
}

void present(Game& g, PixelView picture, bool kept) {
  g.backend->present(picture);
  g.presented = true;
  g.image_w = picture.width, g.image_h = picture.height;
  g.shown = picture;
  g.shown_kept = kept;
  if (g.keep_shown && !kept && g.hooks.watch_window_picture) g.hooks.watch_window_picture(keep_presented_picture);
}

void present_window_picture(Game& g) { present(g, g.hooks.window_picture(), false); }

void draw_frame() {
  Game& g = game();
  int w = 0, h = 0;
  g.backend->size(w, h);
  // The frame refits the application surface to a new window size without
  // a watch call.
  if (g.presented && (w != g.image_w || h != g.image_h)) keep_presented_picture();
  // An error escaping a Draw event still ends the frame's picture.
  struct Unwind {
    bool done = false;
    ~Unwind() {
      if (done || !game().hooks.frame_end) return;
      try {
        game().hooks.frame_end();
      } catch (...) {
      }
    }
  } unwind;
  if (g.hooks.frame_begin) g.hooks.frame_begin(w, h, g.room.background_colour, g.room.show_background_colour);
  const int passes = views_enabled() ? 8 : 1;
  for (int v = 0; v < passes; ++v) {
    if (!view_of(v).visible) continue;
    g.view_current = v;
    if (g.hooks.begin_view_pass) g.hooks.begin_view_pass(v);
    struct End {
      ~End() {
        game().view_current = -1;
        if (game().hooks.end_pass) game().hooks.end_pass();
      }
    } end;
    draw_instances("Draw_0", &Instance::on_draw);
  }
  {
    if (g.hooks.begin_gui_pass) g.hooks.begin_gui_pass();
    struct End {
      ~End() {
        if (game().hooks.end_pass) game().hooks.end_pass();
      }
    } end;
    draw_instances("Draw_64", &Instance::on_draw_gui);
  }
  unwind.done = true;
  // An unchanged picture is presented again only when the window lost it.
  const uint32_t fill = g.room.show_background_colour ? g.room.background_colour : 0;
  bool changed = true;
  if (g.hooks.frame_end) {
    // What frame_end draws is this frame's picture, presented right after;
    // should it fail part way, that part is what the window shows.
    g.replacing = true;
    try {
      changed = g.hooks.frame_end();
    } catch (...) {
      g.replacing = false;
      if (g.hooks.window_picture) present_window_picture(g);
      throw;
    }
    g.replacing = false;
  } else if (!g.hooks.window_picture) {
    changed = w != g.image_w || h != g.image_h || fill != g.image_fill;
  }
  const bool redraw = g.backend->take_redraw_request();
  if (!changed && !redraw && g.presented) return;
  if (g.hooks.window_picture) {
    present_window_picture(g);
  } else {
    g.image_fill = fill;
    detail::fill_rgba(g.kept, w, h, fill);
    present(g, {g.kept.data(), w, h, int64_t{w} * 4, 0}, true);
  }
}

void run_game_end() {
  each_instance("Other_3", &Instance::on_game_end);
  game().running = false;
}

void count_frame(Clock::time_point work_start) {
  Game& g = game();
  ++g.frames;
  Clock::time_point now = Clock::now();
  double work = std::chrono::duration<double>(now - work_start).count();
  g.fps_real = work > 0 ? 1.0 / work : g.speed;
  if (!g.backend->paced()) {
    // Virtual time: every frame lasts exactly one tick of the game speed.
    g.fps = g.speed;
    return;
  }
  ++g.frames_this_second;
  if (now - g.second_start >= std::chrono::seconds(1)) {
    g.fps = g.frames_this_second;
    g.frames_this_second = 0;
    g.second_start = now;
  }
}

void one_frame() {
  Game& g = game();
  Clock::time_point start = Clock::now();
  std::vector<detail::InputEvent> events;
  g.backend->poll(events);
  detail::input_begin_frame(events);
  for (const auto& e : events) {
    if (e.type == detail::InputEvent::Type::Quit) g.end_requested = true;
  }
  each_instance("BeginStep", &Instance::on_begin_step);
  run_alarms();
  run_key_presses();
  each_instance("Step", &Instance::on_step);
  each_instance("EndStep", &Instance::on_end_step);
  run_async_events();
  draw_frame();
  count_frame(start);
  if (g.end_requested) run_game_end();
}

}  // namespace

namespace detail {

void run_event(Instance& i, std::string_view event, const std::function<void()>& body) {
  // "<object>_<event>", made on the stack: this runs for every instance and
  // event of every frame. A script frame keeps at most 111 characters.
  const std::string& object = object_get_name(i.object_index());
  char name[112];
  const std::size_t n = std::min(object.size(), sizeof name - 2);
  std::memcpy(name, object.data(), n);
  name[n] = '_';
  const std::size_t m = std::min(event.size(), sizeof name - n - 2);
  std::memcpy(name + n + 1, event.data(), m);
  name[n + 1 + m] = '\0';
  ScriptFrame frame(name, 0);
  body();
}

Backend* backend() { return game().backend.get(); }

std::vector<uint8_t> presented_picture(int& w, int& h) {
  const Game& g = game();
  std::vector<uint8_t> rgba;
  w = h = 0;
  if (g.shown.data == nullptr || (!g.shown_kept && !shown_in_place())) return rgba;
  copy_rows(g.shown, rgba);
  w = g.shown.width, h = g.shown.height;
  return rgba;
}

void room_point(double wx, double wy, double& rx, double& ry) {
  Game& g = game();
  int v = g.view_current;
  if (v < 0) {
    // Outside a view pass: the topmost visible view under the pointer.
    const int passes = views_enabled() ? 8 : 1;
    for (int i = passes - 1; i >= 0; --i) {
      if (port_contains(view_of(i), wx, wy)) {
        v = i;
        break;
      }
    }
  }
  if (v < 0) {
    rx = wx, ry = wy;
    return;
  }
  if (views_enabled() && g.hooks.window_to_room && g.hooks.window_to_room(v, wx, wy, rx, ry)) return;
  View view = view_of(v);
  double sx = view.port_w != 0 ? view.cam_w / view.port_w : 1;
  double sy = view.port_h != 0 ? view.cam_h / view.port_h : 1;
  rx = view.cam_x + (wx - view.port_x) * sx;
  ry = view.cam_y + (wy - view.port_y) * sy;
}

}  // namespace detail

void game_start(const GameOptions& options, const RoomSetup& room) {
  game_shutdown();
  Game& g = game();
  g.backend = options.backend == BackendKind::Sdl
                  ? detail::make_sdl_backend(options.window_width, options.window_height, options.caption)
                  : detail::make_headless_backend(options.window_width, options.window_height, options.caption);
  g.room = room;
  g.keep_shown = g.backend->headless();
  g.running = true;
  g.second_start = Clock::now();
  try {
    for (const RoomInstance& ri : room.instances) instance_create_depth(ri.x, ri.y, ri.depth, ri.object);
    if (room.creation_code) {
      ScriptFrame frame("room_creation_code", 0);
      room.creation_code();
    }
    detail::purge_dead();
  } catch (...) {
    fail_with_current_exception();
  }
}

bool game_step(int n) {
  for (int k = 0; k < n && game().running; ++k) {
    try {
      one_frame();
    } catch (...) {
      fail_with_current_exception();
    }
  }
  return game().running;
}

int game_run() {
  Game& g = game();
  Clock::time_point next = Clock::now();
  while (g.running) {
    game_step(1);
    if (g.backend && g.backend->paced()) {
      next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / g.speed));
      Clock::time_point now = Clock::now();
      if (next > now) {
        std::this_thread::sleep_until(next);
      } else {
        next = now;  // running late: do not try to catch up
      }
    }
  }
  return g.exit_status;
}

bool game_running() { return game().running; }

int game_exit_status() { return game().exit_status; }

void game_shutdown() {
  Game& g = game();
  detail::http_cancel_all();
  detail::clear_instances();
  {
    std::lock_guard lock(async_queue().mutex);
    async_queue().events.clear();
  }
  detail::input_reset();
  detail::dialogs_reset();
  if (g.hooks.watch_window_picture) g.hooks.watch_window_picture({});
  GraphicsHooks hooks = std::move(g.hooks);
  std::unique_ptr<detail::Backend> old = std::move(g.backend);
  g = Game{};
  g.hooks = std::move(hooks);
  old.reset();
}

void game_end() { game().end_requested = true; }

void game_set_speed(double value, int type) {
  if (!(value > 0) || !std::isfinite(value)) raise("game_set_speed: the speed must be a positive number");
  game().speed = type == gamespeed_microseconds ? 1e6 / value : value;
}

double game_get_speed(int type) { return type == gamespeed_microseconds ? 1e6 / game().speed : game().speed; }
double fps() { return game().fps; }
double fps_real() { return game().fps_real; }
uint64_t game_frame_count() { return game().frames; }

void room_set_background_colour(uint32_t colour) { game().room.background_colour = colour & 0xFFFFFFu; }
uint32_t room_get_background_colour() { return game().room.background_colour; }
int room_width() { return game().room.width; }
int room_height() { return game().room.height; }

void layer_force_draw_depth(bool force, double depth) {
  game().force_depth = force;
  game().forced_depth = depth;
}
bool layer_is_draw_depth_forced() { return game().force_depth; }
double layer_get_forced_depth() { return game().forced_depth; }

double AsyncLoad::number(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end() || !std::holds_alternative<double>(it->second)) return 0;
  return std::get<double>(it->second);
}

std::string AsyncLoad::text(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return "";
  return std::get<std::string>(it->second);
}

const AsyncLoad& async_load() {
  static const AsyncLoad empty;
  return current_async() != nullptr ? *current_async() : empty;
}

DsMap async_load_map() {
  if (current_async() == nullptr) return DsMap::none();
  DsMap& m = current_async_map();
  if (!ds_exists(m)) {
    m = ds_map_create();
    for (const auto& [key, value] : current_async()->values()) {
      std::visit([&m, key = key](const auto& v) { ds_map_set(m, key, Value(v)); }, value);
    }
  }
  return m;
}

void post_async_event(AsyncKind kind, AsyncLoad payload) {
  std::lock_guard lock(async_queue().mutex);
  async_queue().events.emplace_back(kind, std::move(payload));
}

void set_graphics_hooks(GraphicsHooks hooks) {
  // A picture read in place through the old hooks is copied first.
  Game& g = game();
  keep_presented_picture();
  if (g.hooks.watch_window_picture) g.hooks.watch_window_picture({});
  g.hooks = std::move(hooks);
}
int loop_view_current() { return game().view_current; }
bool loop_display_size(int& w, int& h) { return game().backend && game().backend->display_size(w, h); }

}  // namespace rt
