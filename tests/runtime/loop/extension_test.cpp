// The extension binding: by export name into typed pointers, missing exports
// listed and failing loudly when called.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rt/loop.hpp"

namespace {

rt::ExtFunction<double(double)> ext_cosine{"ext_cosine", "cos"};
rt::ExtFunction<double(double, double)> ext_power{"ext_power", "pow"};
rt::ExtFunction<double(const char*, double, void*)> ext_not_there{"ext_not_there", "TavrinNoSuchExport"};

class Extension : public ::testing::Test {
 protected:
  void TearDown() override { rt::extension_unload(); }
};

TEST_F(Extension, BindsEveryDeclaredFunctionByItsExportName) {
  // The list names every declared function the library lacks: ours, and any
  // other binding the linker brought into this program.
  std::vector<std::string> missing = rt::extension_load("libm.so.6");
  EXPECT_NE(std::find(missing.begin(), missing.end(), "TavrinNoSuchExport"), missing.end());
  for (const char* found : {"cos", "pow"})
    EXPECT_EQ(std::find(missing.begin(), missing.end(), found), missing.end()) << found;
  EXPECT_TRUE(ext_cosine.bound());
  EXPECT_DOUBLE_EQ(ext_cosine(0.0), 1.0);
  EXPECT_DOUBLE_EQ(ext_power(2.0, 10.0), 1024.0);
  EXPECT_FALSE(ext_not_there.bound());
  try {
    ext_not_there("x", 1, nullptr);
    FAIL() << "an unbound function answered";
  } catch (const rt::Error& e) {
    EXPECT_NE(std::strstr(e.what(), "ext_not_there"), nullptr) << e.what();
    EXPECT_NE(std::strstr(e.what(), "TavrinNoSuchExport"), nullptr) << e.what();
  }
  rt::extension_unload();
  EXPECT_THROW(ext_cosine(0.0), rt::Error);
}

TEST_F(Extension, AMissingLibraryIsAClearError) {
  try {
    rt::extension_load("/nonexistent/libTavrinDLL.so");
    FAIL() << "loading a missing library succeeded";
  } catch (const rt::Error& e) {
    EXPECT_NE(std::strstr(e.what(), "/nonexistent/libTavrinDLL.so"), nullptr) << e.what();
  }
  EXPECT_FALSE(ext_cosine.bound());
}

TEST_F(Extension, StartUpStopsWithAMessageWhenTheLibraryIsMissing) {
  rt::game_start({}, {});
  EXPECT_FALSE(rt::extension_start("/nonexistent/libTavrinDLL.so"));
  ASSERT_EQ(rt::headless::messages().size(), 1u);
  EXPECT_NE(rt::headless::messages()[0].find("/nonexistent/libTavrinDLL.so"), std::string::npos);
  EXPECT_TRUE(rt::extension_start("libm.so.6"));
  rt::game_shutdown();
}

TEST_F(Extension, TheProgramsLibraryLoads) {
  std::vector<std::string> missing = rt::extension_load(std::string(TAVRIN_BIN_DIR) + "/libTavrinDLL.so");
  // Of the bindings this program holds, only the test's own names are not
  // exports of the real library.
  std::sort(missing.begin(), missing.end());
  EXPECT_EQ(missing, (std::vector<std::string>{"TavrinNoSuchExport", "cos", "pow"}));
}

TEST_F(Extension, TestsCanBindAStandIn) {
  ext_not_there.bind(+[](const char* text, double n, void* address) {
    return static_cast<double>(std::strlen(text)) * n + (address != nullptr ? 1 : 0);
  });
  int dummy = 0;
  EXPECT_EQ(ext_not_there("abcd", 2, &dummy), 9);
  EXPECT_EQ(rt::extension_default_path().substr(rt::extension_default_path().rfind('/')), "/libTavrinDLL.so");
}

}  // namespace
