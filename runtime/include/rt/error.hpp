#pragma once
// The runtime's one error type: every runtime error is an rt::Error carrying
// its message. The frame loop catches what escapes an event.
#include <stdexcept>
#include <string>

namespace rt {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// Throws rt::Error with the message.
[[noreturn]] void raise(const std::string& message);

}  // namespace rt
