#pragma once
// The worker-indexed fan-out of the extraction's stages: on the call's worker
// pool when it has one (the stages fan out several times, and starting
// threads for each costs more than a small stage), else on threads of its
// own. The blocks are the same either way.
#include <cstdint>

#include "core/parallel.hpp"

namespace tavrin::ext::backstitch {

inline void fan_out(WorkerPool* pool, int64_t itemCount, const WorkerBody& body) {
  if (pool != nullptr) {
    ParallelFor(*pool, itemCount, body);
  } else {
    ParallelFor(itemCount, FanOut::AllThreads, body);
  }
}

}  // namespace tavrin::ext::backstitch
