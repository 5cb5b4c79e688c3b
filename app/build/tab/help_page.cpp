// The build tab's help page, pending: draws nothing yet.
#include "build/tab/help_page.hpp"

namespace tavrin {

[[gnu::weak]] void build_help_page(Controller&, BuildInput&) {}

}  // namespace tavrin
