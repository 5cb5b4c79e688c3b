#pragma once
// The records a chart-capture operation works on: the image tab being
// captured, its capture record and the library state the busy spinner
// counts in. The caller fills it from the tab's slot.
#include "capture/capture_tab.hpp"
#include "image/image_state.hpp"
#include "lib/program_state.hpp"

namespace tavrin {

struct CaptureRecords {
  ImageTab& image;
  CaptureTab& capture;
  LibraryState& lib;
};

}  // namespace tavrin
