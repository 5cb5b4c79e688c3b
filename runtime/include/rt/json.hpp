#pragma once
// JSON text to and from maps and lists. Objects become maps, arrays lists,
// true/false booleans, null undefined; every nested container belongs to its
// parent (destroying the top map frees the whole tree).
#include <string>

#include "rt/handles.hpp"
#include "rt/value.hpp"

namespace rt {

// Compact JSON text. Whole numbers up to 2^53 are written without a
// fraction; NaN and infinities become null. Nested maps, lists and arrays are
// written as objects and arrays; a container that contains itself raises.
std::string json_encode(DsMap m);
std::string json_encode(DsList l);
std::string json_encode(const Value& v);

// Parses JSON text into a new map. A top-level value that is not an object is
// stored in the new map under the key "default". Malformed text (or nesting
// deeper than 512) raises rt::Error and leaves nothing allocated.
DsMap json_decode(const std::string& text);

}  // namespace rt
