#pragma once
// CPU time, user and system, of this process over all its threads
// (RUSAGE_SELF) or of its waited-for children (RUSAGE_CHILDREN).
#include <sys/resource.h>

namespace bench {

inline double cpu_seconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace bench
