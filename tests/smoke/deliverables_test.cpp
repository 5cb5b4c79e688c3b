// The three deliverables are built into the install folder and start.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

int run(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Deliverables, ExecutablesStartAndExit) {
  // Each program starts and exits when run without arguments from a folder
  // that is not its own; the updater then reports its missing arguments.
  for (auto [program, code] : {std::pair{"Tavrin", 0}, std::pair{"TavrinUpdater", 1}}) {
    SCOPED_TRACE(program);
    std::string path = std::string(TAVRIN_BIN_DIR) + "/" + program;
    EXPECT_EQ(run("cd / && '" + path + "' >/dev/null 2>&1"), code);
  }
}

TEST(Deliverables, ExtensionLibraryLoads) {
  std::string path = std::string(TAVRIN_BIN_DIR) + "/libTavrinDLL.so";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  dlclose(handle);
}

}  // namespace
