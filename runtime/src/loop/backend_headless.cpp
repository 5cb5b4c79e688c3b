// The headless backend: no display; a test scripts its input and reads back
// the presented image (kept by the loop).
#include <stb/stb_image_write.h>

#include <utility>

#include "rt/error.hpp"
#include "rt/headless.hpp"
#include "internal.hpp"

namespace rt::detail {

// Stands in for a window with plain fields. The rt::headless functions reach the running instance
// through headless_backend and change its fields, and the loop sees the effect through the Backend
// methods. Scripted input waits in pending, in order, until poll hands it over. Presenting only
// counts frames; window_rgba and window_png fetch the picture from presented_picture instead.
class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend(int w, int h, std::string caption) : w_(w), h_(h), caption_(std::move(caption)) {}

  bool poll(std::vector<InputEvent>& out) override {
    const bool any = !pending.empty();
    out.insert(out.end(), pending.begin(), pending.end());
    pending.clear();
    return any;
  }
  // The loop keeps the picture for the readers (presented_picture).
  void present(const PixelView&) override { ++presented; }
  // Reading clears the flag, so several expose calls before one read yield a single redraw
  // request.
  bool take_redraw_request() override { return std::exchange(exposed, false); }
  void size(int& w, int& h) const override { w = w_, h = h_; }
  void set_size(int w, int h) override {
    // Only requests through the Backend interface are refused; set_window_size calls resize_to
    // directly and still works.
    if (refuse_resize) return;
    resize_to(w, h);
  }
  void resize_to(int w, int h) {
    // Sizes below the minimum are raised, not rejected: with a minimum of 320, asking for 200
    // gives 320. The starting minimum of 1 turns 0 into 1.
    w_ = std::max(w, min_w_);
    h_ = std::max(h, min_h_);
  }
  void set_min_size(int w, int h) override {
    // A negative side means leave that minimum alone, so width and height can be set separately.
    // The current size is not adjusted until the next resize_to.
    if (w >= 0) min_w_ = w;
    if (h >= 0) min_h_ = h;
  }
  void set_caption(const std::string& caption) override { caption_ = caption; }
  std::string caption() const override { return caption_; }
  uint64_t native_handle() const override { return 0; }
  bool minimized() const override { return minimized_; }
  bool focus() const override { return focus_; }
  bool fullscreen() const override { return false; }
  void set_cursor(int cursor) override { cursor_ = cursor; }
  bool clipboard_has_text() override { return !clipboard_.empty(); }
  std::string clipboard_get_text() override { return clipboard_; }
  void clipboard_set_text(const std::string& text) override { clipboard_ = text; }
  void message_box(const std::string& text) override { record_message(text); }
  bool paced() const override { return false; }
  bool display_size(int&, int&) const override { return false; }
  bool headless() const override { return true; }

  std::vector<InputEvent> pending;
  uint64_t presented = 0;
  bool exposed = false;
  bool minimized_ = false, focus_ = true;
  bool refuse_resize = false;

 private:
  int w_, h_;
  int min_w_ = 1, min_h_ = 1;
  std::string caption_;
  int cursor_ = 0;
  std::string clipboard_;
};

std::unique_ptr<Backend> make_headless_backend(int w, int h, const std::string& caption) {
  return std::make_unique<HeadlessBackend>(w, h, caption);
}

HeadlessBackend& headless_backend() {
  Backend* b = backend();
  // This check is what makes the cast below valid: any other Backend that answered true to
  // headless() would break it.
  if (b == nullptr || !b->headless()) raise("no headless game is running");
  return static_cast<HeadlessBackend&>(*b);
}

}  // namespace rt::detail

namespace rt::headless {

using detail::InputEvent;

namespace {
// Nothing reacts yet; the event is delivered by the next poll.
void push(InputEvent e) { detail::headless_backend().pending.push_back(std::move(e)); }
}  // namespace

void set_window_size(int w, int h) { detail::headless_backend().resize_to(w, h); }
void refuse_window_resize(bool refuse) { detail::headless_backend().refuse_resize = refuse; }
void set_minimized(bool minimized) { detail::headless_backend().minimized_ = minimized; }
void set_focus(bool focus) { detail::headless_backend().focus_ = focus; }

void mouse_move(double x, double y) {
  InputEvent e{InputEvent::Type::MouseMove};
  e.x = x, e.y = y;
  push(e);
}
void mouse_down(int button) { push({InputEvent::Type::ButtonDown, button}); }
void mouse_up(int button) { push({InputEvent::Type::ButtonUp, button}); }
// All steps travel in one event with their sign, whereas the SDL backend sends 1 or -1 per event.
void mouse_wheel(int steps) { push({InputEvent::Type::Wheel, steps}); }
void key_down(int vk) { push({InputEvent::Type::KeyDown, vk}); }
void key_up(int vk) { push({InputEvent::Type::KeyUp, vk}); }
void type_text(const std::string& utf8) {
  InputEvent e{InputEvent::Type::Text};
  e.text = utf8;
  push(e);
}
void request_quit() { push({InputEvent::Type::Quit}); }
void expose() { detail::headless_backend().exposed = true; }
uint64_t frames_presented() { return detail::headless_backend().presented; }

std::vector<uint8_t> window_rgba(int& w, int& h) {
  detail::headless_backend();  // raises outside a headless game
  return detail::presented_picture(w, h);
}

std::vector<uint8_t> window_png() {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba = window_rgba(w, h);
  std::vector<uint8_t> png;
  // With no picture the result is an empty vector, which callers can test for.
  if (w <= 0 || h <= 0) return png;
  // The writer takes a plain function pointer, so the lambda captures nothing and gets the output
  // vector through ctx. Appending keeps the result right however many pieces arrive.
  auto sink = [](void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    auto* p = static_cast<uint8_t*>(data);
    out->insert(out->end(), p, p + size);
  };
  // Four bytes per pixel with no row padding: a 640 pixel wide picture has a stride of 2560.
  stbi_write_png_to_func(sink, &png, w, h, 4, rgba.data(), w * 4);
  return png;
}

}  // namespace rt::headless
