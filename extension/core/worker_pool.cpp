#include "core/worker_pool.hpp"

#include <algorithm>
#include <new>
#include <system_error>

namespace tavrin::ext {

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  for (std::condition_variable& wake : wakes_) wake.notify_one();
  for (std::thread& t : threads_) t.join();
}

std::size_t WorkerPool::thread_count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return threads_.size();
}

void WorkerPool::loop(unsigned worker, uint64_t seen) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::condition_variable& ownWake = wakes_[worker - 1];
  for (;;) {
    // Runs that do not call this worker pass without waking it.
    ownWake.wait(lock, [&] { return stop_ || (generation_ != seen && worker <= called_); });
    if (stop_) return;
    seen = generation_;
    if (helpers_) {
      if (closed_) continue;
      ++running_;
      const Body* body = body_;
      lock.unlock();
      (*body)(worker);
      lock.lock();
      if (--running_ == 0) done_.notify_one();
      continue;
    }
    const Body* body = body_;
    lock.unlock();
    (*body)(worker);
    lock.lock();
    if (--pending_ == 0) done_.notify_one();
  }
}

unsigned WorkerPool::grow(unsigned workers) {
  if (workers < 1) workers = 1;
  while (threads_.size() + 1 < workers) {
    try {
      if (wakes_.size() == threads_.size()) wakes_.emplace_back();
      threads_.emplace_back(&WorkerPool::loop, this, static_cast<unsigned>(threads_.size() + 1), generation_);
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  return std::min<unsigned>(workers, static_cast<unsigned>(threads_.size() + 1));
}

void WorkerPool::wake(unsigned called) {
  for (unsigned k = 0; k < called; ++k) wakes_[k].notify_one();
}

unsigned WorkerPool::run_helpers(unsigned workers, const Body& body) {
  unsigned available = 1;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    available = grow(workers);
    if (available > 1) {
      body_ = &body;
      called_ = available - 1;
      helpers_ = true;
      closed_ = false;
      running_ = 0;
      ++generation_;
    }
  }
  wake(available - 1);
  body(0);
  if (available > 1) {
    std::unique_lock<std::mutex> lock(mutex_);
    closed_ = true;
    done_.wait(lock, [&] { return running_ == 0; });
    body_ = nullptr;
    called_ = 0;
    helpers_ = false;
  }
  return available;
}

unsigned WorkerPool::run(unsigned workers, const Body& body) {
  unsigned available = 1;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    available = grow(workers);
    if (available > 1) {
      body_ = &body;
      called_ = available - 1;
      pending_ = called_;
      ++generation_;
    }
  }
  wake(available - 1);
  body(0);
  if (available > 1) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return pending_ == 0; });
    body_ = nullptr;
    called_ = 0;
  }
  return available;
}

}  // namespace tavrin::ext
