#pragma once
// Storage for large pixel and byte blocks: zeroed memory. A large
// block arrives as fresh zero pages that are only faulted in when written, so
// making a big zeroed block costs nothing until it is used. Blocks of 4 MiB
// and more are also offered to the kernel as huge pages: faulting a fresh
// block in 4 KiB pages can cost many times the writing itself (one fault per
// page, and far more under a hypervisor), and huge pages cut the faults 512
// times. The advice is only a hint; where it is refused nothing changes.
//
// Even in huge pages a fresh block's first touch costs many times a second
// write of it (the kernel zeroes every page it faults in). So a block of
// 2 MiB or more that was written and is freed is kept a few seconds
// (KeptBlocks), and the next block of exactly its size takes it, zeroed
// again: a picture freed and made anew at its size (an export redrawn in
// colour, a legend page remade) touches no fresh memory.
//
// Blocks of 2 MiB and more are mapped whole (private anonymous memory) rather
// than taken from calloc: calloc gives lazily faulted zeros only while glibc
// serves the size by mmap, and once a large free has raised its mmap
// threshold (up to 32 MiB) it serves such blocks from the heap and clears
// them with memset, which faults every page in (a 7.68 MB back-stitch layer
// of a 200 x 150 chart, most of it never written). Under the address
// sanitizer calloc stays: its allocator maps large blocks itself and checks
// their bounds.
//
// Elements are not value-initialised by the vector (the zero pages stand
// in), so a vector using it must zero any growth into its own spare room
// itself.
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRIN_KEPT_BLOCKS_POISON 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define TAVRIN_KEPT_BLOCKS_POISON 1
#endif
#ifdef TAVRIN_KEPT_BLOCKS_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace rt::detail {

inline constexpr std::size_t kMappedBlockBytes = std::size_t{2} << 20;

// A zeroed block of bytes: mapped for kMappedBlockBytes and more (see the
// top of the file), else calloc's; nullptr when there is no memory.
inline void* zeroed_block(std::size_t bytes) {
#ifndef TAVRIN_KEPT_BLOCKS_POISON
  if (bytes >= kMappedBlockBytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
  }
#endif
  return std::calloc(bytes, 1);
}

// Gives back a block zeroed_block made of exactly bytes.
inline void release_block(void* p, [[maybe_unused]] std::size_t bytes) {
#ifndef TAVRIN_KEPT_BLOCKS_POISON
  if (bytes >= kMappedBlockBytes) {
    ::munmap(p, bytes);
    return;
  }
#endif
  std::free(p);
}

inline void advise_huge_pages(void* p, std::size_t bytes) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (bytes < (std::size_t{4} << 20)) return;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Freed blocks of 2 MiB and more kept for the next block of the same size.
// Only blocks whose pages are in memory are kept (one never written is free
// to drop and would cost a fresh block's faults to zero again); at most
// kKeptBytes in all, each for at most kKeptSeconds, the oldest dropped first. Blocks kept
// are poisoned for the address sanitizer, so a use after free is still seen.
class KeptBlocks {
 public:
  static constexpr std::size_t kMinBytes = kMappedBlockBytes;
  static constexpr std::size_t kKeptBytes = std::size_t{128} << 20;
  static constexpr double kKeptSeconds = 5;

  // Never destroyed: blocks are freed by vectors of static objects too.
  static KeptBlocks& instance() {
    static KeptBlocks* kept = new KeptBlocks;
    return *kept;
  }

  // A kept block of exactly bytes, zeroed; nullptr when there is none.
  void* take(std::size_t bytes) {
    void* p = nullptr;
    std::vector<Block> drop;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      expire(drop);
      for (std::size_t i = blocks_.size(); i-- > 0;)
        if (blocks_[i].bytes == bytes) {
          p = blocks_[i].p;
          total_ -= bytes;
          blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
    }
    free_blocks(drop);
    if (p != nullptr) {
#ifdef TAVRIN_KEPT_BLOCKS_POISON
      ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#endif
      std::memset(p, 0, bytes);
    }
    return p;
  }

  // Keeps a freed block of bytes; false when the caller is to free it.
  bool keep(void* p, std::size_t bytes) {
    if (bytes < kMinBytes || bytes > kKeptBytes || !resident(p, bytes)) return false;
    std::vector<Block> drop;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      expire(drop);
      while (!blocks_.empty() && total_ + bytes > kKeptBytes) {
        drop.push_back(blocks_.front());
        total_ -= blocks_.front().bytes;
        blocks_.erase(blocks_.begin());
      }
#ifdef TAVRIN_KEPT_BLOCKS_POISON
      ASAN_POISON_MEMORY_REGION(p, bytes);
#endif
      blocks_.push_back({p, bytes, std::chrono::steady_clock::now()});
      total_ += bytes;
    }
    free_blocks(drop);
    return true;
  }

  // Frees every kept block (tests start from none).
  void clear() {
    std::vector<Block> drop;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      drop.swap(blocks_);
      total_ = 0;
    }
    free_blocks(drop);
  }

  std::size_t kept_bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return total_;
  }

 private:
  struct Block {
    void* p;
    std::size_t bytes;
    std::chrono::steady_clock::time_point at;
  };

  // Whether the page in the middle of the block is in memory: a block made
  // and never written (a surface whose pixels a buffer came to show) is not.
  static bool resident(void* p, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t middle = (reinterpret_cast<std::uintptr_t>(p) + bytes / 2) & ~(page - 1);
    unsigned char in = 0;
    return ::mincore(reinterpret_cast<void*>(middle), page, &in) == 0 && (in & 1) != 0;
  }

  static void free_blocks(const std::vector<Block>& drop) {
    for (const Block& b : drop) {
#ifdef TAVRIN_KEPT_BLOCKS_POISON
      ASAN_UNPOISON_MEMORY_REGION(b.p, b.bytes);
#endif
      release_block(b.p, b.bytes);
    }
  }

  void expire(std::vector<Block>& drop) {
    const auto now = std::chrono::steady_clock::now();
    while (!blocks_.empty() &&
           std::chrono::duration<double>(now - blocks_.front().at).count() > kKeptSeconds) {
      drop.push_back(blocks_.front());
      total_ -= blocks_.front().bytes;
      blocks_.erase(blocks_.begin());
    }
  }

  std::mutex mutex_;
  std::vector<Block> blocks_;  // oldest first
  std::size_t total_ = 0;
};

template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= KeptBlocks::kMinBytes)
      if (void* kept = KeptBlocks::instance().take(bytes)) return static_cast<T*>(kept);
    void* p = zeroed_block(bytes);
    if (p == nullptr) throw std::bad_alloc();
    advise_huge_pages(p, bytes);
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (p != nullptr && n * sizeof(T) >= KeptBlocks::kMinBytes &&
        KeptBlocks::instance().keep(p, n * sizeof(T)))
      return;
    if (p != nullptr) release_block(p, n * sizeof(T));
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  void construct(U*) noexcept {}
  template <class U>
  bool operator==(const ZeroedAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using ZeroedVector = std::vector<T, ZeroedAllocator<T>>;

}  // namespace rt::detail
