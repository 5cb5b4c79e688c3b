#pragma once
// The palette operation that converting an image project calls.
namespace tavrin {

struct Controller;

// The first stitch of the active image tab whose colour is no DMC thread
// colour: found, and its x and y (-1 and -1 when none is).
struct NonDmcPixel {
  bool found = false;
  double x = -1, y = -1;
};
NonDmcPixel image_find_non_dmc_pixels(Controller& c);

}  // namespace tavrin
