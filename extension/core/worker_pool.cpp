#include "core/worker_pool.hpp"

#include <algorithm>
#include <chrono>
#include <climits>
#include <new>
#include <system_error>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tavrin::ext {
namespace {

constexpr unsigned kCalledBits = 19;
constexpr unsigned kGenShift = kCalledBits + 1;
constexpr uint64_t kCalledMask = (uint64_t{1} << kCalledBits) - 1;
constexpr uint64_t kFlag = uint64_t{1} << kCalledBits;  // run_: helpers; join_: closed
constexpr uint64_t kGenMask = ~uint64_t{0} >> kGenShift;

// How long a worker watches for the next run before it sleeps: long enough
// to catch the next of a call's fan-outs that follow each other closely,
// short enough to cost little CPU when nothing comes. On a loaded machine a
// thread that spins longer is preempted and then waits its turn, where one
// that sleeps is run as soon as it is woken, so longer spins made the runs
// slower there.
constexpr auto kWorkerSpin = std::chrono::microseconds(5);
// How long the caller watches for the end of its run before it sleeps: it
// has nothing else to do, and a caller woken from sleep starts the next
// stage that much later.
constexpr auto kCallerSpin = std::chrono::microseconds(20);

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

void futex_wait(std::atomic<uint32_t>& word, uint32_t expected, uint32_t bits) {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_BITSET_PRIVATE, expected, nullptr, nullptr,
            bits);
}

void futex_wake(std::atomic<uint32_t>& word, int count, uint32_t bits) {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_BITSET_PRIVATE, count, nullptr, nullptr, bits);
}

// Worker k sleeps under bit k mod 32 of the futex bit set, so that a run
// wakes the workers it calls in one system call and leaves the others
// asleep (a worker past 31 that shares a bit may wake, and sleeps again).
uint32_t worker_bit(unsigned worker) { return uint32_t{1} << (worker & 31); }
// The bits of workers 1 .. called.
uint32_t called_bits(unsigned called) {
  return called >= 31 ? ~uint32_t{0} : ((uint32_t{1} << (called + 1)) - 1) & ~uint32_t{1};
}

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// Spins until done() holds or `spin` has passed; returns done().
template <class Done>
bool spin_until(std::chrono::microseconds spin, const Done& done) {
  if (done()) return true;
  const auto deadline = std::chrono::steady_clock::now() + spin;
  for (;;) {
    for (int i = 0; i < 16; ++i) {
      relax();
      if (done()) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return done();
  }
}

}  // namespace

WorkerPool::~WorkerPool() {
  stop_.store(true);
  bell_.fetch_add(1);
  futex_wake(bell_, INT_MAX, ~uint32_t{0});
  for (std::thread& t : threads_) t.join();
}

std::size_t WorkerPool::thread_count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return threads_.size();
}

uint64_t WorkerPool::next_run(unsigned worker, uint64_t seen) {
  uint64_t run = 0;
  const auto ready = [&] {
    run = run_.load(std::memory_order_acquire);
    return (run >> kGenShift) != seen || stop_.load(std::memory_order_relaxed);
  };
  if (spin_until(kWorkerSpin, ready)) return run;
  // Asleep: the caller wakes the sleepers it calls once it has seen this
  // count up, or this thread sees the new run before it sleeps.
  sleepers_.fetch_add(1);
  for (;;) {
    const uint32_t bell = bell_.load();
    if (ready()) break;
    futex_wait(bell_, bell, worker_bit(worker));
  }
  sleepers_.fetch_sub(1);
  return run;
}

void WorkerPool::loop(unsigned worker, uint64_t seen) {
  for (;;) {
    const uint64_t run = next_run(worker, seen);
    if (stop_.load(std::memory_order_relaxed)) return;
    seen = run >> kGenShift;
    if (worker > (run & kCalledMask)) continue;  // a run that does not call this worker
    if ((run & kFlag) != 0) {
      // Helpers join only while the run is open and still the current one.
      uint64_t join = join_.load(std::memory_order_acquire);
      bool joined = false;
      while (!joined && (join >> kGenShift) == seen && (join & kFlag) == 0)
        joined = join_.compare_exchange_weak(join, join + 1, std::memory_order_acq_rel, std::memory_order_acquire);
      if (!joined) continue;
    }
    (*body_.load(std::memory_order_relaxed))(worker);
    leave();
  }
}

void WorkerPool::leave() {
  const uint64_t left = join_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if ((left & (kFlag | kCalledMask)) != kFlag) return;  // still open, or others inside
  ended_.fetch_add(1);
  if (callerAsleep_.load()) futex_wake(ended_, 1, ~uint32_t{0});
}

unsigned WorkerPool::grow(unsigned workers) {
  if (workers < 1) workers = 1;
  std::lock_guard<std::mutex> lock(mutex_);
  while (threads_.size() + 1 < workers) {
    try {
      threads_.emplace_back(&WorkerPool::loop, this, static_cast<unsigned>(threads_.size() + 1),
                            generation_ & kGenMask);
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  return std::min<unsigned>(workers, static_cast<unsigned>(threads_.size() + 1));
}

void WorkerPool::start(unsigned called, bool helpers, const Body& body) {
  const uint64_t tag = (++generation_ & kGenMask) << kGenShift;
  body_.store(&body, std::memory_order_relaxed);
  // A plain run is closed from the start with every worker it calls counted
  // in; helpers count themselves in as they come.
  join_.store(helpers ? tag : tag | kFlag | called, std::memory_order_relaxed);
  run_.store(tag | (helpers ? kFlag : 0) | called);
  bell_.fetch_add(1);
  if (sleepers_.load() != 0) futex_wake(bell_, INT_MAX, called_bits(called));
}

void WorkerPool::finish(bool helpers) {
  const auto empty = [this] { return (join_.load(std::memory_order_acquire) & kCalledMask) == 0; };
  if (helpers) join_.fetch_or(kFlag, std::memory_order_acq_rel);
  if (spin_until(kCallerSpin, empty)) return;
  callerAsleep_.store(true);
  for (;;) {
    const uint32_t ended = ended_.load();
    if ((join_.load() & kCalledMask) == 0) break;
    futex_wait(ended_, ended, ~uint32_t{0});
  }
  callerAsleep_.store(false, std::memory_order_relaxed);
}

unsigned WorkerPool::run_helpers(unsigned workers, const Body& body) {
  const unsigned available = grow(workers);
  if (available > 1) start(available - 1, true, body);
  body(0);
  if (available > 1) finish(true);
  return available;
}

unsigned WorkerPool::run(unsigned workers, const Body& body) {
  const unsigned available = grow(workers);
  if (available > 1) start(available - 1, false, body);
  body(0);
  if (available > 1) finish(false);
  return available;
}

}  // namespace tavrin::ext
