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
  // Tavrin runs a few frames headless in a save area of its own.
  char area[] = "/tmp/tavrin-smoke-XXXXXX";
  ASSERT_NE(::mkdtemp(area), nullptr);
  const std::string env = std::string("TAVRIN_HEADLESS_FRAMES=3 TAVRIN_SAVE_AREA=") + area + "/ XDG_DATA_HOME=" + area + " ";
  for (auto [program, code] : {std::pair{"Tavrin", 0}, std::pair{"TavrinUpdater", 1}}) {
    SCOPED_TRACE(program);
    std::string path = std::string(TAVRIN_BIN_DIR) + "/" + program;
    EXPECT_EQ(run("cd / && " + env + "'" + path + "' >/dev/null 2>&1"), code);
  }
  run(std::string("rm -rf '") + area + "'");
}

TEST(Deliverables, ExtensionLibraryLoads) {
  std::string path = std::string(TAVRIN_BIN_DIR) + "/libTavrinDLL.so";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  dlclose(handle);
}

}  // namespace
