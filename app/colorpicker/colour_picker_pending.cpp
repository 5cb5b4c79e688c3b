// My Stash's commit, pending: weak, so that its definition replaces this one.
#include "colorpicker/picker_actions.hpp"

namespace tavrin {

[[gnu::weak]] void my_stash_commit(Controller&, o_messageBox&) {}

}  // namespace tavrin
