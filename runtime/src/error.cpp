/*
 * Throws Error carrying the caller's message, so control never returns normally.
 */
#include "rt/error.hpp"

namespace rt {

void raise(const std::string& message) { throw Error(message); }

}  // namespace rt
