#pragma once
// The text a dialog kind's row gives its opener.
#include <string>

#include "dialog_fixture.hpp"

namespace tavrin {

// The text a kind's opener passes.
std::string kind_text(int kind);

}  // namespace tavrin
