#pragma once
// Thread colours: the CIE L*a*b* table loaded at start-up.
#include "lib/owned.hpp"

namespace tavrin {

struct ColourTableState {
  Owned<rt::Buffer> buffLABLookUpTable;
};

}  // namespace tavrin
