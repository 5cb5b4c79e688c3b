// The entry points of subsystems not built yet, recording the dialogs' calls.
#include "dialogs/catalogue.hpp"
#include "dialogs_fakes.hpp"
#include "project/project_files.hpp"
#include "shell/update_check.hpp"
#include "ui/layout.hpp"

namespace tavrin {

Fakes fakes;

std::string kind_text(int kind) {
  const char* t = dialog_row(kind).text;
  return t == nullptr ? "" : t;
}

bool save_file(Controller&, bool, bool all) {
  if (all) ++fakes.savesAll;
  return fakes.saveOk;
}
void start_update_download(Controller&) { ++fakes.downloads; }

}  // namespace tavrin
