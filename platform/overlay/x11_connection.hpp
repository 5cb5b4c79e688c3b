#pragma once
// Display connections of the library's own. Errors of their requests never
// reach the program's error handler and never end the process: they are kept
// per connection and read back with sync(). A lost server marks the
// connection dead instead of ending the process.
#include <X11/Xlib.h>

#include <cstdint>
#include <string>

namespace tavrin::platform::x11 {

// The window a handle value names, or 0 when it cannot name one (X ids have
// 29 bits).
inline Window window_from_handle(uint64_t handle) {
  return handle == 0 || handle > 0x1FFFFFFFu ? 0 : static_cast<Window>(handle);
}

// Makes Xlib safe for use from several threads and installs the library's
// error handler (once per process). Call it on the program's thread before a
// thread of the library opens a connection; open() calls it too.
void prepare_threads();

class Connection {
 public:
  Connection() = default;
  ~Connection() { close(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens the display named by $DISPLAY. False without one (or when the
  // library already has too many connections open).
  bool open();
  void close();

  Display* display() const { return dpy_; }
  bool is_open() const { return dpy_ != nullptr; }
  // False once the server connection has been lost.
  bool alive() const;
  // The $DISPLAY text the connection was opened for.
  const std::string& name() const { return name_; }

  // Waits until the server has handled every request sent so far; returns the
  // X error code of the first request that failed since the previous sync
  // (0 when none did; BadImplementation once the connection is dead).
  int sync();

  Atom atom(const char* name) const { return XInternAtom(dpy_, name, False); }

 private:
  Display* dpy_ = nullptr;
  int slot_ = -1;
  std::string name_;
};

}  // namespace tavrin::platform::x11
