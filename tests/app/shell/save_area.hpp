#pragma once
// A private save area for one test: TAVRIN_SAVE_AREA points at a fresh
// temporary folder with the program's folders, removed afterwards.
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/core/temp_dir.hpp"
#include "shell/startup_files.hpp"

class SaveAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TAVRIN_SAVE_AREA", dir.path().c_str(), 1);
    tavrin::create_save_area_folders();
  }
  void TearDown() override { ::unsetenv("TAVRIN_SAVE_AREA"); }
  TempDir dir;
};
