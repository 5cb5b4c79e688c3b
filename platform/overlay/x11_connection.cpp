#include "overlay/x11_connection.hpp"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace tavrin::platform::x11 {
namespace {

// Connections whose errors the library keeps for itself.
struct Slot {
  std::atomic<Display*> dpy{nullptr};
  std::atomic<int> firstError{0};
  std::atomic<bool> dead{false};
};
constexpr int kSlots = 8;
Slot g_slots[kSlots];
XErrorHandler g_previous = nullptr;
XIOErrorHandler g_previousIo = nullptr;

Slot* slot_of(Display* dpy) {
  for (Slot& s : g_slots)
    if (s.dpy.load() == dpy) return &s;
  return nullptr;
}

int on_error(Display* dpy, XErrorEvent* event) {
  if (Slot* s = slot_of(dpy)) {
    int none = 0;
    s->firstError.compare_exchange_strong(none, event->error_code);
    return 0;
  }
  // Another connection of the process (the program's own window): hand the
  // error on to whoever handled errors before.
  return g_previous != nullptr ? g_previous(dpy, event) : 0;
}

int on_io_error(Display* dpy) {
  if (Slot* s = slot_of(dpy)) {
    s->dead.store(true);
    return 0;  // the connection's own exit handler follows and returns too
  }
  return g_previousIo != nullptr ? g_previousIo(dpy) : 0;
}

void on_io_error_exit(Display*, void* data) {
  // The server is gone: the connection stays dead, the process goes on.
  static_cast<Slot*>(data)->dead.store(true);
}

}  // namespace

void prepare_threads() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    g_previous = XSetErrorHandler(on_error);
    g_previousIo = XSetIOErrorHandler(on_io_error);
  });
}

bool Connection::open() {
  close();
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || name[0] == '\0') return false;
  prepare_threads();
  int slot = -1;
  for (int i = 0; i < kSlots && slot < 0; ++i) {
    Display* expected = nullptr;
    // Reserve the slot with a marker no real connection has.
    if (g_slots[i].dpy.compare_exchange_strong(expected, reinterpret_cast<Display*>(1))) slot = i;
  }
  if (slot < 0) return false;
  Display* dpy = XOpenDisplay(name);
  if (dpy == nullptr) {
    g_slots[slot].dpy.store(nullptr);
    return false;
  }
  g_slots[slot].firstError.store(0);
  g_slots[slot].dead.store(false);
  g_slots[slot].dpy.store(dpy);
  XSetIOErrorExitHandler(dpy, on_io_error_exit, &g_slots[slot]);
  dpy_ = dpy;
  slot_ = slot;
  name_ = name;
  return true;
}

void Connection::close() {
  if (dpy_ == nullptr) return;
  XCloseDisplay(dpy_);
  g_slots[slot_].dpy.store(nullptr);
  dpy_ = nullptr;
  slot_ = -1;
  name_.clear();
}

bool Connection::alive() const { return dpy_ != nullptr && !g_slots[slot_].dead.load(); }

int Connection::sync() {
  if (!alive()) return BadImplementation;
  XSync(dpy_, False);
  if (!alive()) return BadImplementation;
  return g_slots[slot_].firstError.exchange(0);
}

}  // namespace tavrin::platform::x11
