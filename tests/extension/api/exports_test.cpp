// libTavrinDLL.so exports exactly what the api headers declare: every defined
// dynamic symbol is an export declared between TAVRIN_API_BEGIN and
// TAVRIN_API_END, and no C++ symbol leaves the library.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Compares two sets of names: the functions read as text from the api headers, and the symbols nm
// reports for the built library. Each defined symbol must be among the declared names and must not
// be a C++ one; the reverse is checked for a short list of names. Both sets must be non-empty
// first, because the loop over the symbols would pass on an empty set.
std::set<std::string> declared_exports() {
  std::set<std::string> names;
  // A declaration counts only when double starts the line and the name and opening bracket follow
  // on it.
  const std::regex decl(R"(^double\s+(\w+)\s*\()");
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TAVRIN_SOURCE_DIR) + "/extension/api")) {
    if (entry.path().extension() != ".h") continue;
    std::ifstream in(entry.path());
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("TAVRIN_API_BEGIN", 0) == 0) inside = true;
      if (line.rfind("TAVRIN_API_END", 0) == 0) inside = false;
      std::smatch m;
      if (inside && std::regex_search(line, m, decl)) names.insert(m[1]);
    }
  }
  return names;
}

std::set<std::string> defined_dynamic_symbols(const std::string& library) {
  std::set<std::string> names;
  FILE* p = ::popen(("nm -D --defined-only '" + library + "'").c_str(), "r");
  if (p == nullptr) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    // A line with fewer than three fields adds no name.
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) names.insert(name);
  }
  ::pclose(p);
  return names;
}

TEST(LibraryExports, EveryExportIsDeclaredAndNoCppSymbolLeaks) {
  const std::set<std::string> declared = declared_exports();
  ASSERT_FALSE(declared.empty());
  const std::set<std::string> defined = defined_dynamic_symbols(std::string(TAVRIN_BIN_DIR) + "/libTavrinDLL.so");
  ASSERT_FALSE(defined.empty()) << "nm found no symbols";
  for (const std::string& name : defined) {
    // Mangled C++ names begin with _Z; rfind from position 0 tests just that prefix.
    EXPECT_NE(name.rfind("_Z", 0), 0u) << "C++ symbol exported: " << name;
    EXPECT_TRUE(declared.count(name)) << "exported but declared in no api header: " << name;
  }
  // The families built so far all export their declarations.
  for (const char* name : {"CompressBuffers", "ReplaceColor", "ResampleMeanPoll", "GenerateCentroids",
                           "FloodFillColor", "OverlayStart", "LaunchUpdater"})
    EXPECT_TRUE(defined.count(name)) << name;
}

}  // namespace
