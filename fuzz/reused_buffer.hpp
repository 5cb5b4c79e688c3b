#pragma once
// A byte buffer kept from one input to the next: allocating and zeroing
// megabytes per input made the large-output targets crawl. The room handed
// out ends where the allocation ends, so a write past it still lands in the
// sanitizer's red zone.
#include <cstddef>
#include <vector>

class ReusedBuffer {
 public:
  unsigned char* room(std::size_t n) {
    if (bytes_.size() < n) bytes_.resize(n);
    return bytes_.data() + (bytes_.size() - n);
  }

 private:
  std::vector<unsigned char> bytes_;
};
