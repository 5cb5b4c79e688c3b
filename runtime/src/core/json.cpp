#include "rt/json.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "rt/ds.hpp"
#include "rt/error.hpp"

namespace rt {
namespace {

using nlohmann::json;

constexpr int kMaxDepth = 512;

class Encoder {
 public:
  using json = nlohmann::ordered_json;  // members in the map's iteration order
  json encode(const Value& v) {
    switch (v.kind()) {
      case ValueKind::undefined: return nullptr;
      case ValueKind::boolean: return as_bool(v);
      case ValueKind::string: return as_string(v);
      case ValueKind::number: {
        double x = as_number(v);
        if (!std::isfinite(x)) return nullptr;
        if (x == std::trunc(x) && std::fabs(x) <= 9007199254740992.0) return static_cast<int64_t>(x);
        return x;
      }
      case ValueKind::map: {
        DsMap m = as_map(v);
        Guard g(*this, m.id * 2);
        json out = json::object();
        // Appended straight to the ordered object: its own insert looks the
        // key up linearly, which made large maps quadratic. Text keys are
        // distinct; only once another kind of key appears can a name repeat
        // (1 and "1"), and from then on names are indexed so the later value
        // takes the first one's place, as before.
        auto& members = out.get_ref<json::object_t&>();
        std::unordered_map<std::string, std::size_t> seen;
        bool mixed = false;
        ds_map_for_each(m, [&](const Value& key, const Value& entry) {
          const bool text = is_string(key);
          std::string name = text ? as_string(key) : string(key);
          json value = encode(entry);
          if (!text && !mixed) {
            mixed = true;
            for (std::size_t i = 0; i < members.size(); ++i) seen.emplace((members.begin() + static_cast<std::ptrdiff_t>(i))->first, i);
          }
          if (mixed) {
            auto [it, fresh] = seen.emplace(name, members.size());
            if (!fresh) {
              (members.begin() + static_cast<std::ptrdiff_t>(it->second))->second = std::move(value);
              return;
            }
          }
          members.Container::emplace_back(std::move(name), std::move(value));
        });
        return out;
      }
      case ValueKind::list: {
        DsList l = as_list(v);
        Guard g(*this, l.id * 2 + 1);
        json out = json::array();
        for (int64_t i = 0, n = ds_list_size(l); i < n; ++i) out.push_back(encode(ds_list_find_value(l, i)));
        return out;
      }
      case ValueKind::array: {
        Guard g(*this, reinterpret_cast<intptr_t>(&as_array(v)));
        json out = json::array();
        for (const Value& e : as_array(v)) out.push_back(encode(e));
        return out;
      }
    }
    return nullptr;
  }

 private:
  // Marks a container as being written, so a cycle is refused.
  struct Guard {
    Guard(Encoder& e, intptr_t id) : enc(e), key(id) {
      if (!enc.open_.insert(key).second || enc.open_.size() > kMaxDepth)
        raise("json_encode: a container contains itself or is nested too deeply");
    }
    ~Guard() { enc.open_.erase(key); }
    Encoder& enc;
    intptr_t key;
  };
  std::unordered_set<intptr_t> open_;
};

// Builds maps and lists straight from the parser's events. Every container is
// attached to its parent as soon as it opens, so the root map owns all that
// was built and one destroy frees it after an error.
class Builder : public nlohmann::json_sax<json> {
 public:
  ~Builder() override {
    if (!done_ && ds_exists(root_)) ds_map_destroy(root_);
  }

  // The new map, once parsing succeeded.
  DsMap result() {
    done_ = true;
    if (root_.is_none()) {
      root_ = ds_map_create();
      ds_map_set(root_, "default", top_);
    }
    return root_;
  }

  const std::string& error() const { return error_; }

  bool null() override { return put(Value()); }
  bool boolean(bool b) override { return put(Value(b)); }
  bool number_integer(number_integer_t x) override { return put(Value(static_cast<double>(x))); }
  bool number_unsigned(number_unsigned_t x) override { return put(Value(static_cast<double>(x))); }
  bool number_float(number_float_t x, const string_t&) override { return put(Value(x)); }
  bool string(string_t& s) override { return put(Value(s)); }
  bool binary(binary_t&) override { return false; }
  bool key(string_t& k) override {
    key_ = k;
    return true;
  }
  bool start_object(std::size_t) override { return open(Value(ds_map_create())); }
  bool start_array(std::size_t) override { return open(Value(ds_list_create())); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error_ = ex.what();
    return false;
  }

 private:
  // Adds a value to the open container; owned values are nested containers.
  bool put(const Value& v, bool owned = false) {
    if (stack_.empty()) {
      top_ = v;
      return true;
    }
    const Value& parent = stack_.back();
    if (is_map(parent)) {
      DsMap m = as_map(parent);
      const Value key(key_);
      auto add = [&] {
        if (!owned) return ds_map_add(m, key, v);
        return is_map(v) ? ds_map_add_map(m, key, as_map(v)) : ds_map_add_list(m, key, as_list(v));
      };
      // A repeated key: the later value wins and the earlier container goes.
      if (!add()) {
        if (ds_map_is_map(m, key)) ds_map_destroy(as_map(ds_map_find_value(m, key)));
        if (ds_map_is_list(m, key)) ds_list_destroy(as_list(ds_map_find_value(m, key)));
        ds_map_delete(m, key);
        add();
      }
    } else {
      DsList l = as_list(parent);
      if (!owned)
        ds_list_add(l, v);
      else if (is_map(v))
        ds_list_add_map(l, as_map(v));
      else
        ds_list_add_list(l, as_list(v));
    }
    return true;
  }

  bool open(const Value& container) {
    if (stack_.empty()) {
      if (is_map(container)) {
        root_ = as_map(container);
      } else {
        root_ = ds_map_create();
        ds_map_add_list(root_, "default", as_list(container));
      }
    } else {
      put(container, true);
    }
    stack_.push_back(container);
    if (stack_.size() > kMaxDepth) {
      error_ = "nesting deeper than " + std::to_string(kMaxDepth);
      return false;
    }
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  std::vector<Value> stack_;
  Value top_;
  DsMap root_;
  std::string key_;
  std::string error_;
  bool done_ = false;
};

}  // namespace

std::string json_encode(const Value& v) {
  return Encoder().encode(v).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
std::string json_encode(DsMap m) { return json_encode(Value(m)); }
std::string json_encode(DsList l) { return json_encode(Value(l)); }

DsMap json_decode(const std::string& text) {
  Builder b;
  bool ok = json::sax_parse(text, &b);
  if (!ok) raise("json_decode: " + (b.error().empty() ? std::string("malformed JSON") : b.error()));
  return b.result();
}

}  // namespace rt
