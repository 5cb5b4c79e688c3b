/*
 * Reads, compares and prints values that carry their kind at run time. The as_ functions check the
 * kind and raise an error naming both the wanted and the actual kind; comparison and printing look
 * at the kind first and then use them. Numbers and booleans are interchangeable in most of this,
 * but text is not converted to either.
 */
#include "rt/value.hpp"

#include "rt/error.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"

namespace rt {
namespace {

[[noreturn]] void wrong_kind(const char* want, const Value& v) {
  raise(std::string("value is ") + kind_name(v.kind()) + ", not " + want);
}

int order_class(const Value& v) {
  switch (v.kind()) {
    case ValueKind::undefined: return 0;
    case ValueKind::number:
    // Sharing a class makes numbers and booleans compare by value; the kinds under default each
    // get a class of their own.
    case ValueKind::boolean: return 1;
    case ValueKind::string: return 2;
    default: return 3 + static_cast<int>(v.kind());
  }
}

}  // namespace

const char* kind_name(ValueKind k) {
  switch (k) {
    case ValueKind::undefined: return "undefined";
    case ValueKind::number: return "a number";
    case ValueKind::boolean: return "a boolean";
    case ValueKind::string: return "a text";
    case ValueKind::list: return "a list";
    case ValueKind::map: return "a map";
    case ValueKind::array: return "an array";
  }
  return "?";
}

double as_number(const Value& v) {
  if (auto* d = std::get_if<double>(&v.v_)) return *d;
  if (auto* b = std::get_if<bool>(&v.v_)) return *b ? 1.0 : 0.0;
  wrong_kind("a number", v);
}

// The reference points into v, so it must not outlive v or a change of its content.
const std::string& as_string(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v.v_)) return *s;
  wrong_kind("a text", v);
}

bool as_bool(const Value& v) {
  if (auto* b = std::get_if<bool>(&v.v_)) return *b;
  // Goes by truth, so 0.5 and below, negatives included, are false.
  if (auto* d = std::get_if<double>(&v.v_)) return truth(*d);
  wrong_kind("a boolean", v);
}

DsList as_list(const Value& v) {
  if (auto* l = std::get_if<DsList>(&v.v_)) return *l;
  wrong_kind("a list", v);
}

DsMap as_map(const Value& v) {
  if (auto* m = std::get_if<DsMap>(&v.v_)) return *m;
  wrong_kind("a map", v);
}

// The array sits behind a shared pointer, so even a const Value gives access for changes, and
// other holders of that pointer see them.
Array& as_array(const Value& v) {
  if (auto* a = std::get_if<std::shared_ptr<Array>>(&v.v_)) return **a;
  wrong_kind("an array", v);
}

bool values_equal(const Value& a, const Value& b) {
  // Tolerant, and true equals 1.
  if (is_numeric(a) && is_numeric(b)) return eq(as_number(a), as_number(b));
  return a == b;
}

bool value_less(const Value& a, const Value& b) {
  int ca = order_class(a), cb = order_class(b);
  if (ca != cb) return ca < cb;
  switch (ca) {
    // Compares exactly, because a tolerance would break the consistent order that sorting needs.
    // Two numbers can therefore be values_equal and still be ordered.
    case 1: return as_number(a) < as_number(b);
    case 2: return as_string(a) < as_string(b);
    default: break;
  }
  if (is_list(a)) return as_list(a) < as_list(b);
  if (is_map(a)) return as_map(a) < as_map(b);
  // Ordered by address, not by content, so the order can differ between runs.
  if (is_array(a)) return &as_array(a) < &as_array(b);
  return false;
}

std::string string(const Value& v) {
  switch (v.kind()) {
    case ValueKind::undefined: return "undefined";
    case ValueKind::number: return number_to_string(as_number(v));
    case ValueKind::boolean: return as_bool(v) ? "true" : "false";
    case ValueKind::string: return as_string(v);
    // Lists and maps print their handle's id, not their contents.
    case ValueKind::list: return number_to_string(as_list(v).id);
    case ValueKind::map: return number_to_string(as_map(v).id);
    case ValueKind::array: {
      std::string out = "[";
      const Array& a = as_array(v);
      // Elements print recursively and text stays unquoted: 1, 2.5 and "a" give [1, 2.50, a].
      for (std::size_t i = 0; i < a.size(); ++i) out += (i ? ", " : "") + string(a[i]);
      return out + "]";
    }
  }
  return "";
}

}  // namespace rt
