#pragma once
// A handle that a struct owns: freed when the owner is destroyed or given
// another handle, when it still exists. Reads as the plain handle. Release a
// resource early through reset(), never by freeing the handle behind the
// owner's back.
#include <utility>

#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/handles.hpp"

namespace tavrin {

inline void free_handle(rt::Buffer b) {
  if (rt::buffer_exists(b)) rt::buffer_delete(b);
}
inline void free_handle(rt::Surface s) {
  if (rt::surface_exists(s)) rt::surface_free(s);
}
inline void free_handle(rt::DsList l) {
  if (rt::ds_exists(l)) rt::ds_list_destroy(l);
}
inline void free_handle(rt::DsMap m) {
  if (rt::ds_exists(m)) rt::ds_map_destroy(m);
}
inline void free_handle(rt::DsPriority p) {
  if (rt::ds_exists(p)) rt::ds_priority_destroy(p);
}

template <class H>
class Owned {
 public:
  Owned() = default;
  Owned(H h) : h_(h) {}  // takes ownership
  ~Owned() { reset(); }
  Owned(Owned&& o) noexcept : h_(std::exchange(o.h_, H::none())) {}
  Owned& operator=(Owned&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, H::none());
    }
    return *this;
  }
  Owned& operator=(H h) {
    if (h != h_) reset();
    h_ = h;
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  operator H() const { return h_; }
  H get() const { return h_; }
  bool is_none() const { return h_.is_none(); }
  // Frees the resource now; the owner then holds none.
  void reset() {
    if (!h_.is_none()) free_handle(h_);
    h_ = H::none();
  }
  // Gives the handle up without freeing it.
  H release() { return std::exchange(h_, H::none()); }

 private:
  H h_;
};

}  // namespace tavrin
