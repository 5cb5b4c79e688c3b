/*
 * Looks up a dialog kind's row in the catalogue and returns its text, or an empty string when the
 * row has none.
 */
#include "kind_text.hpp"

#include "dialogs/catalogue.hpp"

namespace tavrin {

std::string kind_text(int kind) {
  const char* t = dialog_row(kind).text;
  return t == nullptr ? "" : t;
}

}  // namespace tavrin
