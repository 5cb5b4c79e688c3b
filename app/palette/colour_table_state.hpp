#pragma once
// Thread colours: the CIE L*a*b* table loaded at start-up.
#include "rt/handles.hpp"

namespace tavrin {

struct ColourTableState {
  rt::Buffer buffLABLookUpTable;
};

}  // namespace tavrin
