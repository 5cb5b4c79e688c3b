#include "overlay/window_query.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "overlay/x11_connection.hpp"

namespace tavrin::platform::x11 {
namespace {

std::mutex& query_mutex() {
  static std::mutex m;
  return m;
}

Connection& query_connection() {
  static Connection* c = new Connection();  // lives until the process ends
  return *c;
}

// The shared connection, usable for $DISPLAY as it is now; nullptr without
// one. The caller holds query_mutex().
Connection* connection() {
  Connection& c = query_connection();
  const char* name = std::getenv("DISPLAY");
  if (c.is_open() && (!c.alive() || name == nullptr || c.name() != name)) c.close();
  if (!c.is_open() && !c.open()) return nullptr;
  return &c;
}

// The 32-bit items of a window property of the given type (empty when the
// window has none of that type).
std::vector<unsigned long> property_items(Connection& c, Window w, Atom property, Atom type, long maxItems) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(c.display(), w, property, 0, maxItems, False, type, &actualType, &format, &count, &after,
                         &data) == Success &&
      actualType == type && format == 32 && data != nullptr) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  if (data != nullptr) XFree(data);
  return items;
}

bool is_hidden(Connection& c, Window w) {
  const Atom hidden = c.atom("_NET_WM_STATE_HIDDEN");
  for (unsigned long a : property_items(c, w, c.atom("_NET_WM_STATE"), XA_ATOM, 1024))
    if (a == hidden) return true;
  return false;
}

bool is_iconic(Connection& c, Window w) {
  const Atom wmState = c.atom("WM_STATE");
  const auto items = property_items(c, w, wmState, wmState, 2);
  return !items.empty() && items[0] == IconicState;
}

}  // namespace

WindowState window_state(uint64_t handle) {
  const Window w = window_from_handle(handle);
  if (w == 0) return WindowState::none;
  std::lock_guard lock(query_mutex());
  Connection* c = connection();
  if (c == nullptr) return WindowState::none;
  XWindowAttributes attrs{};
  const Status ok = XGetWindowAttributes(c->display(), w, &attrs);
  if (c->sync() != 0 || ok == 0) return WindowState::none;
  const bool hidden = is_hidden(*c, w);
  const bool iconic = is_iconic(*c, w);
  if (c->sync() != 0) return WindowState::none;
  return hidden || iconic ? WindowState::minimized : WindowState::normal;
}

bool raise_window(uint64_t handle) {
  const Window w = window_from_handle(handle);
  if (w == 0) return false;
  std::lock_guard lock(query_mutex());
  Connection* c = connection();
  if (c == nullptr) return false;
  Display* dpy = c->display();
  XWindowAttributes attrs{};
  const Status ok = XGetWindowAttributes(dpy, w, &attrs);
  if (c->sync() != 0 || ok == 0) return false;
  // Mapping an iconic window restores it; a window manager sees the request
  // and shows the window again.
  XMapRaised(dpy, w);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = c->atom("_NET_ACTIVE_WINDOW");
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // request from an application
  event.xclient.data.l[1] = CurrentTime;
  event.xclient.data.l[2] = 0;
  XSendEvent(dpy, attrs.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  return c->sync() == 0;
}

void close_query_connection() {
  std::lock_guard lock(query_mutex());
  query_connection().close();
}

}  // namespace tavrin::platform::x11
