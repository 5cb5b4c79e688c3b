#pragma once
// A table of per-tab records indexed by the tab slot `tabIndex`.
#include <cstdint>
#include <string>
#include <vector>

#include "rt/error.hpp"

namespace tavrin {

// A slot that no tab has used yet reads as a fresh record; the table grows to
// hold it. A negative slot raises rt::Error.
template <class Record>
class TabTable {
 public:
  Record& operator[](int64_t slot) {
    if (slot < 0) rt::raise("tab slot " + std::to_string(slot) + " is negative");
    if (static_cast<std::size_t>(slot) >= rows_.size()) rows_.resize(static_cast<std::size_t>(slot) + 1);
    return rows_[static_cast<std::size_t>(slot)];
  }
  std::size_t size() const { return rows_.size(); }

 private:
  std::vector<Record> rows_;
};

}  // namespace tavrin
