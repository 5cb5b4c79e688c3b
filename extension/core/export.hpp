#pragma once
// How the library's entry points are declared and guarded.
#include <exception>

// Marks a C entry point of libTavrinDLL.so. Everything else stays hidden.
#define TAVRIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace tavrin::ext {

// Runs body and returns its result; any exception becomes fail_value, so no
// error ever leaves an export.
template <class Body>
double guarded(double fail_value, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return fail_value;
  }
}

}  // namespace tavrin::ext
