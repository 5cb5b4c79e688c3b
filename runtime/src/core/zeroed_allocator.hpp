#pragma once
// Storage for large pixel and byte blocks: zeroed memory, from calloc below
// 2 MiB and mapped from the kernel above. A large block arrives as fresh zero
// pages that are only faulted in when written, so making a big zeroed block
// costs nothing until it is used. (calloc's own large blocks are not always
// fresh mappings: once a block is freed glibc raises its mapping threshold to
// that block's size, and calloc then zeroes a block of up to that size taken
// from its heap by writing every page of it.) Blocks of 4 MiB
// and more are also offered to the kernel as huge pages: faulting a fresh
// block in 4 KiB pages can cost many times the writing itself (one fault per
// page, and far more under a hypervisor), and huge pages cut the faults 512
// times. The advice is only a hint; where it is refused nothing changes.
//
// Even in huge pages a fresh block's first touch costs many times a second
// write of it (the kernel zeroes every page it faults in). So a block of
// 2 MiB or more that was written and is freed is kept a few seconds
// (KeptBlocks), and the next block of its size class takes it, its bytes
// zeroed again: a picture freed and made anew at its size (an export redrawn
// in colour, a legend page remade) touches no fresh memory, and nor does one
// of a size a little off a freed one's (the export chart image, 16 pixels a
// stitch plus its edge, after a resample's pictures of 3 per cent fewer
// bytes). A class is the size rounded up to a multiple of 2 MiB, the huge
// page: a block is made at its class's size, so at most 2 MiB of address
// space goes unused per block (less than a huge page's worth of memory where
// huge pages are granted, as the last one is faulted in whole anyway).
//
// Elements are not value-initialised by the vector (the zeros stand in),
// so a vector using it must zero any growth into its own spare room itself.
#include <fcntl.h>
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

#include "rt/memory.hpp"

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

inline void advise_huge_pages(void* p, std::size_t bytes) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (bytes < (std::size_t{4} << 20)) return;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Freed blocks of 2 MiB and more kept for the next block of the same size
// class. Only blocks whose pages are in memory are kept (one never written is
// free to drop and would cost a fresh block's faults to zero again); at most
// kKeptBytes in all, each for at most kKeptSeconds, the oldest dropped first. Blocks kept
// are poisoned for the address sanitizer, so a use after free is still seen,
// and so is the part of a block past the bytes asked for while it is in use.
class KeptBlocks {
 public:
  static constexpr std::size_t kMinBytes = std::size_t{2} << 20;
  static constexpr std::size_t kKeptBytes = std::size_t{128} << 20;
  static constexpr double kKeptSeconds = 5;

  // The size a block of bytes (kMinBytes or more) is made at and kept under.
  static std::size_t block_bytes(std::size_t bytes) {
    return bytes > SIZE_MAX - (kMinBytes - 1) ? bytes : (bytes + kMinBytes - 1) & ~(kMinBytes - 1);
  }

  // Never destroyed: blocks are freed by vectors of static objects too.
  static KeptBlocks& instance() {
    static KeptBlocks* kept = new KeptBlocks;
    return *kept;
  }

  // A fresh block of bytes' class, in zero pages; nullptr when there is no
  // memory for it.
  static void* map(std::size_t bytes) {
    const std::size_t size = block_bytes(bytes);
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    advise_huge_pages(p, size);
    return p;
  }
  static void unmap(void* p, std::size_t size) { ::munmap(p, size); }

  // A block of bytes' class whose first bytes are the file's, mapped
  // privately (copy on write: the block's changes never reach the file),
  // the rest zero pages; nullptr when it cannot be mapped. The file's pages
  // in the page cache are mapped in, not copied: no fresh page is zeroed.
  // The file must hold bytes bytes and must not change while the block
  // lives: a page not yet written shows the file as it is. Such a block is
  // never kept when freed (its pages not written are the file's, not zeros).
  void* map_file(int fd, std::size_t bytes) {
    const std::size_t size = block_bytes(bytes);
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (::mmap(p, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
      ::munmap(p, size);
      return nullptr;
    }
    // The page tables in one call rather than a fault per few pages; only
    // a hint (older kernels refuse it).
    ::madvise(p, bytes, MADV_POPULATE_READ);
    std::lock_guard<std::mutex> lock(mutex_);
    files_.push_back(p);
    return p;
  }
  // Frees a block of map_file's that no vector took.
  void unmap_file(void* p, std::size_t bytes) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      forget_file(p);
    }
    unmap(p, block_bytes(bytes));
  }

  // A kept block of bytes' class with its first bytes zeroed; nullptr when
  // there is none.
  void* take(std::size_t bytes) {
    const std::size_t size = block_bytes(bytes);
    void* p = nullptr;
    std::vector<Block> drop;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      expire(drop);
      for (std::size_t i = blocks_.size(); i-- > 0;)
        if (blocks_[i].bytes == size) {
          p = blocks_[i].p;
          total_ -= size;
          blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
    }
    free_blocks(drop);
    if (p != nullptr) {
#ifdef TAVRIN_KEPT_BLOCKS_POISON
      ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#endif
      zero(p, bytes);
    }
    return p;
  }

  // Keeps a freed block made for bytes; false when the caller is to free it.
  bool keep(void* p, std::size_t bytes) {
    if (bytes < kMinBytes) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (forget_file(p)) return false;
    }
    if (block_bytes(bytes) > kKeptBytes || !resident(p, bytes)) return false;
    const std::size_t size = block_bytes(bytes);
    std::vector<Block> drop;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      expire(drop);
      while (!blocks_.empty() && total_ + size > kKeptBytes) {
        drop.push_back(blocks_.front());
        total_ -= blocks_.front().bytes;
        blocks_.erase(blocks_.begin());
      }
#ifdef TAVRIN_KEPT_BLOCKS_POISON
      ASAN_POISON_MEMORY_REGION(p, size);
#endif
      blocks_.push_back({p, size, std::chrono::steady_clock::now()});
      total_ += size;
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

  static bool page_map(const void* p, std::size_t pages, std::uint64_t* entries) {
    return rt::detail::page_map_entries(p, pages, entries);
  }
  static bool present(std::uint64_t entry) { return (entry >> 63 & 1) != 0; }
  static bool swapped(std::uint64_t entry) { return (entry >> 62 & 1) != 0; }
  // Mapped by this process alone.
  static bool own(std::uint64_t entry) { return (entry >> 56 & 1) != 0; }

  // Whether the page in the middle of the block is in memory and the block's
  // own: a block made and never written (a surface whose pixels a buffer came
  // to show) is not, and nor is one only read, whose pages are the kernel's
  // shared zero page (mincore counts those in memory, but zeroing such a
  // block again faults in every page as a fresh block would). The page map
  // tells the two apart (present, mapped here alone); where it cannot be
  // read, mincore's answer stands.
  static bool resident(void* p, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t middle = (reinterpret_cast<std::uintptr_t>(p) + bytes / 2) & ~(page - 1);
    std::uint64_t entry = 0;
    if (page_map(reinterpret_cast<const void*>(middle), 1, &entry)) return present(entry) && own(entry);
    unsigned char in = 0;
    return ::mincore(reinterpret_cast<void*>(middle), page, &in) == 0 && (in & 1) != 0;
  }

  // Whether p is a block of map_file's; it is no longer one after.
  bool forget_file(void* p) {
    for (std::size_t i = 0; i < files_.size(); ++i)
      if (files_[i] == p) {
        files_[i] = files_.back();
        files_.pop_back();
        return true;
      }
    return false;
  }

  // Zeroes the first bytes of a kept block, page by page as the page map
  // tells: a page in memory and the block's own is written; one never
  // written is a zero page already (a kept block is anonymous memory, never
  // a file's) and is left unfaulted; one swapped out, or shared (with a
  // forked child, or the kernel's zero page), is dropped and comes back as
  // zeros. Writing every page made the ones never written (most of a
  // back-stitch layer's) fresh pages at once. Where the page map cannot be
  // read, every byte is written.
  static void zero(void* p, std::size_t bytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    auto* at = static_cast<unsigned char*>(p);  // page-aligned: blocks are mappings
    const std::size_t pages = bytes / page;
    std::vector<std::uint64_t> entries(pages);
    if (!page_map(p, pages, entries.data())) {
      std::memset(p, 0, bytes);
      return;
    }
    enum Fate { kLeave, kWrite, kDrop };
    const auto fate = [](std::uint64_t e) { return present(e) ? (own(e) ? kWrite : kDrop) : swapped(e) ? kDrop : kLeave; };
    for (std::size_t i = 0; i < pages;) {
      const Fate f = fate(entries[i]);
      std::size_t j = i + 1;
      while (j < pages && fate(entries[j]) == f) ++j;
      if (f == kWrite) std::memset(at + i * page, 0, (j - i) * page);
      if (f == kDrop && ::madvise(at + i * page, (j - i) * page, MADV_DONTNEED) != 0)
        std::memset(at + i * page, 0, (j - i) * page);
      i = j;
    }
    std::memset(at + pages * page, 0, bytes - pages * page);
  }

  static void free_blocks(const std::vector<Block>& drop) {
    for (const Block& b : drop) {
#ifdef TAVRIN_KEPT_BLOCKS_POISON
      ASAN_UNPOISON_MEMORY_REGION(b.p, b.bytes);
#endif
      unmap(b.p, b.bytes);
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
  std::vector<void*> files_;  // blocks of map_file's in use
};

// A block made elsewhere (map_file) that the next allocation of exactly its
// bytes on this thread takes as it is, its bytes kept: how a vector comes to
// own it. Set just before that allocation, and cleared by it.
struct AdoptedBlock {
  void* p = nullptr;
  std::size_t bytes = 0;
};
inline AdoptedBlock& adopted_block() {
  static thread_local AdoptedBlock block;
  return block;
}

template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < KeptBlocks::kMinBytes) {
      void* p = std::calloc(n, sizeof(T));
      if (p == nullptr) throw std::bad_alloc();
      return static_cast<T*>(p);
    }
    void* p = nullptr;
    if (AdoptedBlock& a = adopted_block(); a.p != nullptr && a.bytes == bytes) {
      p = std::exchange(a.p, nullptr);
      a.bytes = 0;
    } else if (void* kept = KeptBlocks::instance().take(bytes)) {
      return static_cast<T*>(kept);
    } else {
      p = KeptBlocks::map(bytes);
    }
    if (p == nullptr) throw std::bad_alloc();
#ifdef TAVRIN_KEPT_BLOCKS_POISON
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(p) + bytes, KeptBlocks::block_bytes(bytes) - bytes);
#endif
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (p == nullptr) return;
    if (bytes < KeptBlocks::kMinBytes) {
      std::free(p);
      return;
    }
    if (KeptBlocks::instance().keep(p, bytes)) return;
#ifdef TAVRIN_KEPT_BLOCKS_POISON
    ASAN_UNPOISON_MEMORY_REGION(p, KeptBlocks::block_bytes(bytes));
#endif
    KeptBlocks::unmap(p, KeptBlocks::block_bytes(bytes));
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
