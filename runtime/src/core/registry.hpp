#pragma once
// The table behind one kind of handle. Ids count up and are never reused, so a
// stale handle never reaches a newer resource. Lookups and changes of the
// table are locked; the resources themselves belong to the main thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "rt/error.hpp"

namespace rt::detail {

template <class Data>
class Registry {
 public:
  explicit Registry(const char* kind) : kind_(kind) {}

  int32_t add(std::unique_ptr<Data> data) {
    std::lock_guard lock(mutex_);
    if (next_ == INT32_MAX) raise(std::string(kind_) + ": out of handles");
    int32_t id = next_++;
    items_.emplace(id, std::move(data));
    return id;
  }

  Data* find(int32_t id) {
    std::lock_guard lock(mutex_);
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second.get();
  }

  // The live resource, or rt::Error naming the operation.
  Data& get(int32_t id, const char* op) {
    Data* d = find(id);
    if (d == nullptr) raise(std::string(op) + ": " + kind_ + " " + std::to_string(id) + " does not exist");
    return *d;
  }

  // The number of live resources.
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

  // Takes the resource out of the table; empty when it was not there.
  std::unique_ptr<Data> take(int32_t id) {
    std::lock_guard lock(mutex_);
    auto it = items_.find(id);
    if (it == items_.end()) return nullptr;
    auto data = std::move(it->second);
    items_.erase(it);
    return data;
  }

 private:
  const char* kind_;
  std::mutex mutex_;
  std::unordered_map<int32_t, std::unique_ptr<Data>> items_;
  int32_t next_ = 0;
};

}  // namespace rt::detail
