/*
 * Append-only storage in which a reference from the index operator survives later appends, since
 * growth adds a bin and moves no entry. Appending and indexing share one mapping from index to bin
 * and offset, and the count names the next free slot. Slots are zeroed raw memory, filled by
 * assignment and freed without destructors, so T must be a trivial type.
 */
#pragma once
// A table of entries whose slots never move once allocated: bin 0 holds 1024
// entries, every further bin twice as many, at most 15 bins.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace tavrin::ext::pdf {

template <class T>
class ObjectTable {
 public:
  static constexpr int kFirstBin = 1024;
  static constexpr int kMaxBins = 15;
  // The bin sizes sum to 1024 * (2^15 - 1) = 33553408 entries.
  static constexpr int64_t kCapacity = int64_t{kFirstBin} * ((int64_t{1} << kMaxBins) - 1);

  enum class Append { ok, full, no_memory };

  ObjectTable() = default;
  ~ObjectTable() {
    for (T* bin : bins_) std::free(bin);
  }
  ObjectTable(const ObjectTable&) = delete;
  ObjectTable& operator=(const ObjectTable&) = delete;

  int64_t count() const { return count_; }

  Append append(T value) {
    if (count_ >= kCapacity) return Append::full;
    int bin = 0;
    int64_t offset = 0;
    locate(count_, bin, offset);
    // Slots fill in order, so at most one bin is missing here.
    if (bin >= static_cast<int>(bins_.size())) {
      const size_t entries = static_cast<size_t>(kFirstBin) << bin;
      T* block = static_cast<T*>(std::calloc(entries, sizeof(T)));
      if (block == nullptr) return Append::no_memory;
      try {
        bins_.push_back(block);
      } catch (const std::bad_alloc&) {
        std::free(block);
        return Append::no_memory;
      }
    }
    bins_[static_cast<size_t>(bin)][offset] = value;
    ++count_;
    return Append::ok;
  }

  // The index is not checked: it must lie in 0 to count() - 1.
  T& operator[](int64_t index) {
    int bin = 0;
    int64_t offset = 0;
    locate(index, bin, offset);
    return bins_[static_cast<size_t>(bin)][offset];
  }
  const T& operator[](int64_t index) const { return const_cast<ObjectTable*>(this)->operator[](index); }

 private:
  // Index 3000 passes bin 0 and lands in bin 1 at offset 3000 - 1024 = 1976.
  static void locate(int64_t index, int& bin, int64_t& offset) {
    int64_t start = 0, size = kFirstBin;
    bin = 0;
    while (index >= start + size) {
      start += size;
      size *= 2;
      ++bin;
    }
    offset = index - start;
  }

  std::vector<T*> bins_;
  int64_t count_ = 0;
};

}  // namespace tavrin::ext::pdf
