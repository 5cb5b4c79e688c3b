#pragma once
// A dynamically typed value as containers and JSON hold it: undefined, a
// number, a boolean, a text, a nested list or map, or an array.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "rt/handles.hpp"

namespace rt {

class Value;
using Array = std::vector<Value>;

struct Undefined {
  constexpr bool operator==(const Undefined&) const = default;
};
inline constexpr Undefined undefined{};

enum class ValueKind { undefined, number, boolean, string, list, map, array };

class Value {
 public:
  Value() = default;
  Value(Undefined) {}
  Value(double x) : v_(x) {}
  Value(int x) : v_(static_cast<double>(x)) {}
  Value(long x) : v_(static_cast<double>(x)) {}
  Value(long long x) : v_(static_cast<double>(x)) {}
  Value(unsigned x) : v_(static_cast<double>(x)) {}
  Value(unsigned long x) : v_(static_cast<double>(x)) {}
  Value(unsigned long long x) : v_(static_cast<double>(x)) {}
  Value(bool b) : v_(b) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(DsList l) : v_(l) {}
  Value(DsMap m) : v_(m) {}
  // Arrays are shared: copies of the value refer to the same array.
  Value(Array a) : v_(std::make_shared<Array>(std::move(a))) {}
  Value(std::shared_ptr<Array> a) : v_(std::move(a)) {}

  ValueKind kind() const { return static_cast<ValueKind>(v_.index()); }

  // Same kind and same content (numbers exactly, arrays by identity).
  bool operator==(const Value& other) const = default;

 private:
  friend double as_number(const Value&);
  friend const std::string& as_string(const Value&);
  friend bool as_bool(const Value&);
  friend DsList as_list(const Value&);
  friend DsMap as_map(const Value&);
  friend Array& as_array(const Value&);
  std::variant<Undefined, double, bool, std::string, DsList, DsMap, std::shared_ptr<Array>> v_;
};

inline bool is_undefined(const Value& v) { return v.kind() == ValueKind::undefined; }
inline bool is_number(const Value& v) { return v.kind() == ValueKind::number; }
inline bool is_bool(const Value& v) { return v.kind() == ValueKind::boolean; }
// A number or a boolean: both read as numbers.
inline bool is_numeric(const Value& v) { return is_number(v) || is_bool(v); }
inline bool is_string(const Value& v) { return v.kind() == ValueKind::string; }
inline bool is_list(const Value& v) { return v.kind() == ValueKind::list; }
inline bool is_map(const Value& v) { return v.kind() == ValueKind::map; }
inline bool is_array(const Value& v) { return v.kind() == ValueKind::array; }

// Accessors raise rt::Error when the value is of another kind. as_number
// reads a boolean as 1 or 0; as_bool reads a number by the truth rule.
double as_number(const Value& v);
const std::string& as_string(const Value& v);
bool as_bool(const Value& v);
DsList as_list(const Value& v);
DsMap as_map(const Value& v);
Array& as_array(const Value& v);

// Numeric values compare with the number tolerance; others as operator==.
bool values_equal(const Value& a, const Value& b);
// Sort order of values: undefined, then numbers (booleans as 0/1), then texts
// by bytes, then the rest by kind.
bool value_less(const Value& a, const Value& b);

// Text of a value: numbers as string(number), texts unchanged, "true"/"false",
// "undefined", arrays as "[a, b]", containers by handle number.
std::string string(const Value& v);

const char* kind_name(ValueKind k);

}  // namespace rt
