#pragma once
// What the dialogs asked of the subsystems that are not built yet; the test
// program defines their entry points, which the program keeps weak.
#include <string>
#include <vector>

#include "dialog_fixture.hpp"

namespace tavrin {

struct Fakes {
  std::vector<bool> panes;
  int savesAll = 0;
  bool saveOk = true;
};
extern Fakes fakes;

// The text a kind's opener passes.
std::string kind_text(int kind);

}  // namespace tavrin
