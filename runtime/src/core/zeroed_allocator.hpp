#pragma once
// Storage for large pixel and byte blocks: zeroed memory from calloc. A large
// block arrives as fresh zero pages that are only faulted in when written, so
// making a big zeroed block costs nothing until it is used. Blocks of 4 MiB
// and more are also offered to the kernel as huge pages: faulting a fresh
// block in 4 KiB pages can cost many times the writing itself (one fault per
// page, and far more under a hypervisor), and huge pages cut the faults 512
// times. The advice is only a hint; where it is refused nothing changes.
//
// Elements are not value-initialised by the vector (calloc's zeros stand in),
// so a vector using it must zero any growth into its own spare room itself.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace rt::detail {

inline void advise_huge_pages(void* p, std::size_t bytes) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (bytes < (std::size_t{4} << 20)) return;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    advise_huge_pages(p, n * sizeof(T));
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) noexcept { std::free(p); }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  void construct(U*) noexcept {}
  template <class U>
  bool operator==(const ZeroedAllocator<U>&) const noexcept { return true; }
};

template <class T>
using ZeroedVector = std::vector<T, ZeroedAllocator<T>>;

}  // namespace rt::detail
