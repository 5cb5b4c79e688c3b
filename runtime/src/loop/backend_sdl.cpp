// The SDL2 backend: a resizable window on the X11 video driver; the frame
// image is blitted into the window surface.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <array>
#include <climits>
#include <cstring>
#include <utility>

#include "rt/error.hpp"
#include "rt/input.hpp"
#include "rt/window.hpp"
#include "internal.hpp"

namespace rt::detail {
namespace {

SDL_SystemCursor system_cursor(int cursor, bool& hidden) {
  hidden = false;
  switch (cursor) {
    case cr_none: hidden = true; return SDL_SYSTEM_CURSOR_ARROW;
    case cr_cross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case cr_beam: return SDL_SYSTEM_CURSOR_IBEAM;
    case cr_size_nesw: return SDL_SYSTEM_CURSOR_SIZENESW;
    case cr_size_ns: return SDL_SYSTEM_CURSOR_SIZENS;
    case cr_size_nwse: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case cr_size_we: return SDL_SYSTEM_CURSOR_SIZEWE;
    case cr_hourglass: return SDL_SYSTEM_CURSOR_WAIT;
    case cr_appstart: return SDL_SYSTEM_CURSOR_WAITARROW;
    case cr_nodrop: return SDL_SYSTEM_CURSOR_NO;
    case cr_drag:
    case cr_handpoint: return SDL_SYSTEM_CURSOR_HAND;
    case cr_size_all: return SDL_SYSTEM_CURSOR_SIZEALL;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

int button_of(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return mb_left;
    case SDL_BUTTON_RIGHT: return mb_right;
    case SDL_BUTTON_MIDDLE: return mb_middle;
    default: return 0;
  }
}

class SdlBackend final : public Backend {
 public:
  SdlBackend(int w, int h, const std::string& caption) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // Present through X11's own framebuffer: no renderer, so the window is
    // never recreated behind the handle given to the extension library.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      raise(std::string("Cannot open the window: ") + SDL_GetError());
    }
    window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (window_ == nullptr) {
      std::string error = SDL_GetError();
      SDL_Quit();
      raise("Cannot open the window: " + error);
    }
    // The window surface is made now, so the window and its handle are
    // final before the first frame.
    SDL_GetWindowSurface(window_);
    SDL_StartTextInput();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
      display_ = info.info.x11.display;
  }

  ~SdlBackend() override {
    for (SDL_Cursor* c : cursors_) {
      if (c != nullptr) SDL_FreeCursor(c);
    }
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  bool poll(std::vector<InputEvent>& out) override {
    if (quiet()) return false;
    SDL_PumpEvents();
    SDL_Event e;
    bool any = false;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      any = true;
      switch (e.type) {
        case SDL_QUIT: out.push_back({InputEvent::Type::Quit}); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          int vk = vk_from_sdl_keycode(e.key.keysym.sym);
          if (vk == 0) break;
          InputEvent ie{e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp, vk};
          ie.repeat = e.key.repeat != 0;
          out.push_back(ie);
          break;
        }
        case SDL_TEXTINPUT: {
          InputEvent ie{InputEvent::Type::Text};
          ie.text = e.text.text;
          out.push_back(ie);
          break;
        }
        case SDL_MOUSEMOTION: {
          InputEvent ie{InputEvent::Type::MouseMove};
          ie.x = e.motion.x, ie.y = e.motion.y;
          out.push_back(ie);
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          int b = button_of(e.button.button);
          if (b != 0) {
            out.push_back({e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp, b});
          }
          break;
        }
        case SDL_WINDOWEVENT:
          switch (e.window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
              redraw_ = true;
              break;
            default: break;
          }
          break;
        case SDL_MOUSEWHEEL:
          if (e.wheel.y != 0) out.push_back({InputEvent::Type::Wheel, e.wheel.y > 0 ? 1 : -1});
          break;
        default: break;
      }
    }
    return any;
  }

  void present(const PixelView& p) override {
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    const int w = p.width, h = p.height;
    if (target == nullptr || p.data == nullptr || w <= 0 || h <= 0 || p.stride < int64_t{w} * 4 ||
        p.stride > INT_MAX)
      return;
    // Blitted straight from the caller's pixels, which SDL only reads here.
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(p.data), w, h, 32,
                                                          static_cast<int>(p.stride), SDL_PIXELFORMAT_RGBA32);
    if (src == nullptr) return;
    // The application surface is shown opaque: its colour channels are the
    // picture, while its alpha is only what blending left there (translucent
    // draws lower it), which must not darken the window.
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    // The copy replaces every pixel it covers; clear only a window larger than the picture.
    if (w < target->w || h < target->h) SDL_FillRect(target, nullptr, 0);
    SDL_BlitSurface(src, nullptr, target, nullptr);
    SDL_FreeSurface(src);
    SDL_UpdateWindowSurface(window_);
  }

  void size(int& w, int& h) const override { SDL_GetWindowSize(window_, &w, &h); }
  void set_size(int w, int h) override { SDL_SetWindowSize(window_, w, h); }
  // Width and height arrive one at a time; SDL refuses a minimum with either
  // side 0, so each is kept until both are known and then set together.
  void set_min_size(int w, int h) override {
    if (w >= 0) min_w_ = w;
    if (h >= 0) min_h_ = h;
    if (min_w_ > 0 && min_h_ > 0) SDL_SetWindowMinimumSize(window_, min_w_, min_h_);
  }
  void set_caption(const std::string& caption) override { SDL_SetWindowTitle(window_, caption.c_str()); }
  std::string caption() const override { return SDL_GetWindowTitle(window_); }
  uint64_t native_handle() const override {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<uint64_t>(info.info.x11.window);
  }
  bool minimized() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
  bool focus() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }
  bool fullscreen() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

  void set_cursor(int cursor) override {
    bool hidden = false;
    SDL_SystemCursor id = system_cursor(cursor, hidden);
    SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
    if (hidden) return;
    SDL_Cursor*& c = cursors_[static_cast<size_t>(id)];
    if (c == nullptr) c = SDL_CreateSystemCursor(id);
    if (c != nullptr) SDL_SetCursor(c);
  }

  bool clipboard_has_text() override { return SDL_HasClipboardText() == SDL_TRUE; }
  std::string clipboard_get_text() override {
    char* text = SDL_GetClipboardText();
    std::string s = text != nullptr ? text : "";
    SDL_free(text);
    return s;
  }
  void clipboard_set_text(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }

  void message_box(const std::string& text) override {
    // Some SDL builds have no box bound to an X11 parent window but can show
    // a free-standing one (their own X11 box or zenity), so try both.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption().c_str(), text.c_str(), window_) != 0 &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption().c_str(), text.c_str(), nullptr) != 0) {
      debug_out("show_message: cannot show the message box (" + std::string(SDL_GetError()) + "): " + text);
    }
  }
  bool paced() const override { return true; }
  bool keep_at_exit() const override { return true; }
  bool display_size(int& w, int& h) const override {
    SDL_DisplayMode mode;
    int index = SDL_GetWindowDisplayIndex(window_);
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0) return false;
    w = mode.w, h = mode.h;
    return true;
  }
  bool headless() const override { return false; }
  bool take_redraw_request() override { return std::exchange(redraw_, false); }

 private:
  // Pumps at least this often: SDL does some of its own work there (a
  // delayed focus change, keeping the screen saver off, a quit signal).
  static constexpr int kQuietPumps = 10;

  // Whether nothing can have arrived since the last pump: SDL's queue is
  // empty, and so are Xlib's (events read off the connection while waiting
  // for a reply wait there) and the connection itself. Pumping costs more
  // than the frame has left to do on a still screen. (SDL sends what it asks
  // of the server itself: a presented frame waits for the server, a cursor
  // change is flushed.)
  bool quiet() {
    if (display_ == nullptr || ++quiet_frames_ >= kQuietPumps) {
      quiet_frames_ = 0;
      return false;
    }
    pollfd p{ConnectionNumber(display_), POLLIN, 0};
    const bool idle = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0 &&
                      XEventsQueued(display_, QueuedAlready) == 0 && ::poll(&p, 1, 0) == 0;
    if (!idle) quiet_frames_ = 0;
    return idle;
  }

  SDL_Window* window_ = nullptr;
  Display* display_ = nullptr;
  int quiet_frames_ = 0;
  int min_w_ = 0, min_h_ = 0;
  bool redraw_ = false;
  std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> cursors_{};
};

}  // namespace

std::unique_ptr<Backend> make_sdl_backend(int w, int h, const std::string& caption) {
  return std::make_unique<SdlBackend>(w, h, caption);
}

}  // namespace rt::detail
