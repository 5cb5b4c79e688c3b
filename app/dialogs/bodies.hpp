#pragma once
// The bodies that other subsystems own (colour picker, My Stash, Add Text)
// are handlers in a table they fill at start-up.
#include <functional>

namespace tavrin {

struct Controller;
class o_messageBox;

using DialogBodyHandler = std::function<void(Controller&, o_messageBox&)>;
// Sets (or with an empty handler clears) the body of the kind.
void register_dialog_body(int kind, DialogBodyHandler body);

}  // namespace tavrin
