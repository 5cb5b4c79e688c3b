// The entry points of subsystems not built yet, recording the dialogs' calls.
#include "dialogs/catalogue.hpp"
#include "dialogs_fakes.hpp"
#include "project/project_files.hpp"
#include "ui/layout.hpp"

namespace tavrin {

Fakes fakes;

std::string kind_text(int kind) {
  const char* t = dialog_row(kind).text;
  return t == nullptr ? "" : t;
}

void toggle_left_window_pane(Controller&, bool shown) { fakes.panes.push_back(shown); }
bool save_file(Controller&, bool, bool all) {
  if (all) ++fakes.savesAll;
  return fakes.saveOk;
}

}  // namespace tavrin
