// The spare-buffer pool and the current-buffer cache's ownership.
#include "capture/capture_tab.hpp"

namespace tavrin {

// Frees only slots not marked live; the others belong to the tab, and freeing them here would
// delete them twice.
CaptureCurrentBuffers::~CaptureCurrentBuffers() {
  for (int s = 0; s < kCaptureSlots; ++s)
    if (!live[s]) free_handle(buffs[s]);
}

void SparePool::give(rt::Buffer b) {
  if (b.is_none() || !rt::buffer_exists(b)) return;
  const int64_t size = rt::buffer_get_size(b);
  // Walks backwards, so erasing an entry does not shift those still to be visited.
  for (size_t i = buffs.size(); i-- > 0;) {
    const rt::Buffer held = buffs[i];
    if (held == b) {
      // Given twice: kept once, as the newest.
      buffs[i].release();
      buffs.erase(buffs.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (!rt::buffer_exists(held)) {
      // The handle is already gone, so it is released first to keep the erase from deleting it.
      buffs[i].release();
      buffs.erase(buffs.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (rt::buffer_get_size(held) != size) {
      buffs.erase(buffs.begin() + static_cast<std::ptrdiff_t>(i));  // deletes it
    }
  }
  while (buffs.size() >= static_cast<size_t>(kCaptureSparePoolSize)) buffs.erase(buffs.begin());
  // The pool now holds a single size, newest last.
  buffs.emplace_back(b);
}

// Ownership of the newest match passes to the caller, who gets none when no size fits.
rt::Buffer SparePool::take(int64_t size) {
  for (size_t i = buffs.size(); i-- > 0;) {
    const rt::Buffer held = buffs[i];
    if (!rt::buffer_exists(held)) {
      buffs[i].release();
      buffs.erase(buffs.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (rt::buffer_get_size(held) == size) {
      const rt::Buffer taken = buffs[i].release();
      buffs.erase(buffs.begin() + static_cast<std::ptrdiff_t>(i));
      return taken;
    }
  }
  return rt::Buffer::none();
}

}  // namespace tavrin
