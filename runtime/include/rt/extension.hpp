#pragma once
// The binding to the extension library. Each script-side name is declared
// once as an ExtFunction with its signature and export name; extension_load
// opens the library and binds every declared function by its export name.
// Calling a function that is not bound raises rt::Error naming it.
#include <string>
#include <type_traits>
#include <vector>

#include "rt/error.hpp"

namespace rt {

class ExtFunctionBase {
 public:
  ExtFunctionBase(const char* script_name, const char* export_name);
  ~ExtFunctionBase();
  ExtFunctionBase(const ExtFunctionBase&) = delete;
  ExtFunctionBase& operator=(const ExtFunctionBase&) = delete;
  const char* script_name() const { return script_name_; }
  const char* export_name() const { return export_name_; }
  bool bound() const { return address_ != nullptr; }
  void bind_address(void* address) { address_ = address; }

 protected:
  [[noreturn]] void fail_unbound() const;
  void* address_ = nullptr;

 private:
  const char* script_name_;
  const char* export_name_;
};

template <class T>
concept ExtArg = std::is_same_v<T, double> || std::is_same_v<T, const char*> || std::is_same_v<T, void*> ||
                 std::is_same_v<T, const void*>;

template <class Sig>
class ExtFunction;

template <ExtArg... A>
class ExtFunction<double(A...)> : public ExtFunctionBase {
 public:
  using Pointer = double (*)(A...);
  using ExtFunctionBase::ExtFunctionBase;
  double operator()(A... args) const {
    if (address_ == nullptr) fail_unbound();
    return reinterpret_cast<Pointer>(address_)(args...);
  }
  // Binds a stand-in (tests).
  void bind(Pointer fn) { address_ = reinterpret_cast<void*>(fn); }
};

// Opens the library at path and binds every declared function; lists each
// export it cannot find in the debug output and returns their names. Raises
// rt::Error with a clear message when the library cannot be loaded.
std::vector<std::string> extension_load(const std::string& path);
// The library's path in the install folder (the executable's folder).
std::string extension_default_path();
// Start-up: loads the library at path (default: the install folder's). When
// it cannot be loaded, shows why with show_message and returns false, and the
// program stops; missing exports are only listed.
bool extension_start(const std::string& path = extension_default_path());
// Unbinds every function and closes the library.
void extension_unload();
// Every declared function.
const std::vector<ExtFunctionBase*>& extension_functions();

}  // namespace rt
