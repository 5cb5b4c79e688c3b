#pragma once
// A surface's pixels: w x h uint32 values in a byte block that is the
// surface's own or, after buffer_set_surface_shared, a buffer's too (see
// ../core/shared_block.hpp). Readers use the pixels as they are; anything
// about to change them calls own() first, after which they are the surface's
// alone.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "../core/shared_block.hpp"

namespace rt::gfx::detail {

class SurfaceStore {
 public:
  SurfaceStore() = default;
  // n zeroed pixels of the surface's own. Raises std::bad_alloc.
  explicit SurfaceStore(std::size_t n) : block_(std::make_shared<rt::detail::ByteBlock>(n * 4)), n_(n) { point(); }
  // Moved, never copied: two stores never hold one spare block.
  SurfaceStore(const SurfaceStore&) = delete;
  SurfaceStore& operator=(const SurfaceStore&) = delete;
  SurfaceStore(SurfaceStore&& o) noexcept { swap(o); }
  SurfaceStore& operator=(SurfaceStore&& o) noexcept {
    SurfaceStore taken(std::move(o));
    swap(taken);
    return *this;
  }

  uint32_t* data() const { return px_; }
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  uint32_t& operator[](std::size_t i) const { return px_[i]; }
  uint32_t* begin() const { return px_; }
  uint32_t* end() const { return px_ + n_; }
  void swap(SurfaceStore& o) noexcept {
    std::swap(block_, o.block_);
    std::swap(spare_, o.spare_);
    std::swap(px_, o.px_);
    std::swap(n_, o.n_);
  }

  // n zeroed pixels in the block the store holds, when it has room for them
  // and no other holder: a surface made smaller, or as large again, takes no
  // fresh memory. False (nothing changed) otherwise.
  bool reuse(std::size_t n) {
    if (!block_ || shared() || block_->size() < n * 4) return false;
    std::memset(block_->data(), 0, n * 4);
    spare_.reset();
    n_ = n;
    return true;
  }

  // Shows the first size() pixels of block, which holds at least that many
  // bytes, in place of the current ones. Pixels of the surface's own are
  // kept aside to take the copy when the surface parts from the block: the
  // memory is already there, and a shared surface holds no more than one
  // with pixels of its own.
  void share(rt::detail::SharedBlock block) {
    if (block_ && block_.use_count() == 1 && block_->size() == n_ * 4) spare_ = std::move(block_);
    block_ = std::move(block);
    point();
  }
  bool shows(const rt::detail::ByteBlock* block) const { return block_.get() == block; }
  // True while another holder keeps the block too.
  bool shared() const { return block_ && block_.use_count() > 1; }
  // Before the pixels change: a shared block is left to its other holders and
  // the surface goes on with a copy of its pixels, or with pixels to be
  // replaced whole when keep is false. Raises std::bad_alloc.
  void own(bool keep = true) {
    if (!shared()) {
      spare_.reset();
      return;
    }
    rt::detail::SharedBlock to = spare_ ? std::move(spare_) : std::make_shared<rt::detail::ByteBlock>(n_ * 4);
    if (keep) std::memcpy(to->data(), block_->data(), n_ * 4);
    block_ = std::move(to);
    point();
  }

 private:
  void point() { px_ = block_ ? reinterpret_cast<uint32_t*>(block_->data()) : nullptr; }

  rt::detail::SharedBlock block_;
  rt::detail::SharedBlock spare_;  // the surface's own pixels while it shows a buffer's
  uint32_t* px_ = nullptr;
  std::size_t n_ = 0;
};

}  // namespace rt::gfx::detail
