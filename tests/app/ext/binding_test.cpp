// The binding table: every script-side name of app/ext binds to an export that
// the built libTavrinDLL.so defines.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "rt/extension.hpp"

namespace {

const std::string kLibrary = std::string(TAVRIN_BIN_DIR) + "/libTavrinDLL.so";

// Script name -> export name, as every app/ext/<family>.cpp binds them.
std::multimap<std::string, std::string> binding_table() {
  // A multimap keeps repeated script names, so the count check in the first test can see a name
  // bound twice; a map would drop the second entry.
  std::multimap<std::string, std::string> table;
  // Matches source text, not compiled code: group 1 is the script name, group 2 the export, and
  // the space after the comma may include a line break.
  const std::regex bind(R"(TAVRIN_EXT_BIND\((\w+),\s*(\w+)\))");
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TAVRIN_SOURCE_DIR) + "/app/ext")) {
    if (entry.path().extension() != ".cpp") continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator it(text.begin(), text.end(), bind), end; it != end; ++it)
      table.emplace((*it)[1], (*it)[2]);
  }
  return table;
}

TEST(BindingTable, EveryScriptNameBindsToADefinedExport) {
  const auto table = binding_table();
  // With an empty table the loop below would pass without checking anything.
  ASSERT_FALSE(table.empty());
  // RTLD_NOW resolves the library's function references at load, so an unresolved one fails here
  // and not at a later call.
  void* library = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  std::set<std::string> exports;
  for (const auto& [script, exported] : table) {
    EXPECT_EQ(table.count(script), 1u) << script << " is bound twice";
    EXPECT_EQ(script.rfind("ext_", 0), 0u) << script;
    EXPECT_NE(dlsym(library, exported.c_str()), nullptr) << script << " -> " << exported << " is not defined";
    // The insert reports false when an earlier script name already took this export.
    EXPECT_TRUE(exports.insert(exported).second) << exported << " has two script names";
  }
  dlclose(library);
}

TEST(BindingTable, TheRuntimeBindsEveryLinkedName) {
  const auto table = binding_table();
  const std::vector<std::string> missing = rt::extension_load(kLibrary);
  for (const rt::ExtFunctionBase* f : rt::extension_functions()) {
    // Registered functions that the scanned sources don't bind are left out of this check.
    if (table.count(f->script_name()) == 0) continue;
    EXPECT_TRUE(f->bound()) << f->script_name();
    EXPECT_EQ(std::count(missing.begin(), missing.end(), f->export_name()), 0) << f->export_name();
  }
  rt::extension_unload();
}

}  // namespace
