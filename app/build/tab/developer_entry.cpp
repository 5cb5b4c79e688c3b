// The developer access code typed on the digit keys over a build tab's
// stitch view; builds that are not production builds only.
#include <string>

#include "build/tab/sections.hpp"
#include "lib/developer.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/input.hpp"
#include "rt/instance.hpp"

namespace tavrin {

void build_developer_entry(LibraryState& lib, const BuildInput& in) {
#if !TAVRIN_IS_PRODUCTION
  if (program().tavrin_is_production) return;
  const std::string code = developer_access_code();
  std::string& typed = lib.devString;
  developer_entry_digits(typed);
  if (in.keyEnterPressed) typed.clear();
  if (typed == code && !rt::instance_exists<o_developer>()) instance_create<o_developer>(0, 0);
#else
  static_cast<void>(lib);
  static_cast<void>(in);
#endif
}

}  // namespace tavrin
