// Binding of the declared extension functions to the library's exports.
#include "rt/extension.hpp"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>

#include "rt/dialogs.hpp"
#include "internal.hpp"

namespace rt {
namespace {

// Connects declared extension functions to the exports of one shared library. Each ExtFunctionBase
// enters itself in this list when constructed and leaves it when destroyed; extension_load() opens
// the library and binds every listed function by its export name, and extension_unload() undoes
// that. The list is a function-local static, so it exists by the time the first constructor needs
// it, whatever the order of static initialisation.
std::vector<ExtFunctionBase*>& registry() {
  static std::vector<ExtFunctionBase*> list;
  return list;
}

void*& library() {
  static void* handle = nullptr;
  return handle;
}

// The address of an export defined by the library itself. dlsym also finds
// symbols of the libraries it depends on (a C library function of the same
// name), which must not stand in for a missing export.
void* own_symbol(void* handle, const char* name) {
  void* address = dlsym(handle, name);
  if (address == nullptr) return nullptr;
  link_map* library_map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &library_map) != 0) return nullptr;
  Dl_info info{};
  link_map* symbol_map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&symbol_map), RTLD_DL_LINKMAP) == 0) return nullptr;
  // The loader keeps one link_map per loaded object, so equal pointers mean that the library
  // itself holds the symbol.
  return symbol_map == library_map ? address : nullptr;
}

}  // namespace

ExtFunctionBase::ExtFunctionBase(const char* script_name, const char* export_name)
    : script_name_(script_name), export_name_(export_name) {
  registry().push_back(this);
}

ExtFunctionBase::~ExtFunctionBase() { std::erase(registry(), this); }

void ExtFunctionBase::fail_unbound() const {
  raise(std::string("Extension function ") + script_name_ + " is not bound: the library has no export " +
        export_name_);
}

const std::vector<ExtFunctionBase*>& extension_functions() { return registry(); }

void extension_unload() {
  // Addresses are cleared before the library is closed, so no function keeps a pointer into
  // unmapped code.
  for (ExtFunctionBase* f : registry()) f->bind_address(nullptr);
  if (library() != nullptr) dlclose(library());
  library() = nullptr;
}

std::vector<std::string> extension_load(const std::string& path) {
  // The old library goes first, so a failed load leaves every function unbound.
  extension_unload();
  // RTLD_NOW makes unresolved function references fail here and not at a later call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    raise("Cannot load the extension library " + path + ": " + (why != nullptr ? why : "unknown error"));
  }
  library() = handle;
  std::vector<std::string> missing;
  for (ExtFunctionBase* f : registry()) {
    dlerror();
    void* address = own_symbol(handle, f->export_name());
    f->bind_address(address);
    // A missing export does not stop the load: the function stays unbound, and extension_start()
    // still returns true.
    if (address == nullptr) missing.emplace_back(f->export_name());
  }
  for (const std::string& name : missing) {
    detail::debug_out("Extension library " + path + " has no export " + name);
  }
  return missing;
}

bool extension_start(const std::string& path) {
  try {
    extension_load(path);
    return true;
  } catch (const Error& e) {
    show_message(std::string(e.what()) + "\n\nThe program cannot start without it.");
    return false;
  }
}

std::string extension_default_path() {
  char buf[PATH_MAX];
  // readlink() writes no terminator, so the string is built from the returned length. On failure
  // the directory stays ".", relative to the working directory.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string dir = ".";
  if (n > 0) {
    std::string exe(buf, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    if (slash != std::string::npos) dir = exe.substr(0, slash);
  }
  return dir + "/libTavrinDLL.so";
}

}  // namespace rt
