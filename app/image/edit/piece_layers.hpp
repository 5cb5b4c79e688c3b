#pragma once
// The floating pieces of a rectangular selection, one per layer, as one
// table for the lift, the transform, the commit and the cancel.
#include <array>

#include "image/image_state.hpp"

namespace tavrin {

struct SelectPiece {
  rt::Surface layer;  // the layer surface the piece comes from and lands on
  int scale;          // layer pixels per stitch: 1, 2 or 8
  Owned<rt::Surface>* surface;
  Owned<rt::Buffer>* buffer;
  int* width;  // stored size of the piece
  int* height;
};

inline std::array<SelectPiece, 3> select_pieces(ImageTab& t) {
  return {{{t.surfImageMainStitch, 1, &t.surfImageSelectMainStitch, &t.buffImageSelectMainStitch,
            &t.imageSelectMainStitchWidth, &t.imageSelectMainStitchHeight},
           {t.surfImagePartialStitch, 2, &t.surfImageSelectPartialStitch, &t.buffImageSelectPartialStitch,
            &t.imageSelectPartialStitchWidth, &t.imageSelectPartialStitchHeight},
           {t.surfImageBackStitch, 8, &t.surfImageSelectBackStitch, &t.buffImageSelectBackStitch,
            &t.imageSelectBackStitchWidth, &t.imageSelectBackStitchHeight}}};
}

}  // namespace tavrin
