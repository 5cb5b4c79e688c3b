// My Stash in its grid layout in a real window under a private X server: an
// owned thread's cell shows the white X on its colour; with "Owned" chosen
// an unowned cell is blended toward the window colour.
#include <gtest/gtest.h>

#include <cmath>

#include "colorpicker/picker_body.hpp"
#include "shell/dialog_body.hpp"
#include "colorpicker/stash_entry.hpp"
#include "dialogs/dialog_parts.hpp"
#include "dialogs/message_box.hpp"
#include "lib/program_state.hpp"
#include "palette/catalogue.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_view.hpp"
#include "rt/loop.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/controller.hpp"
#include "ui/view_ids.hpp"
// X11 last: its macros (None, Status) clash with names above.
#include "shell/picker_actions.hpp"
#include "support/app_window.hpp"

namespace tavrin {
namespace {

using test::as_rgb;
using test::rgb;


TEST(StashWindow, GridMarksOwnedThreadsAndFadesTheRest) {
  constexpr int W = 1100, H = 600;
  TAVRIN_START_PROGRAM_WINDOW(window, "1100x600x24", W, H);
  test::show_view(kViewWorkArea, W, H);
  Controller& c = window.c();
  program().cursorInWindow = 1;
  set_colour_palette(c.schemes);
  build_dmc_catalogue(c.catalogue, std::string(TAVRIN_BIN_DIR) + "/" + kSwatchSheetFile);
  register_colour_picker_dialogs();
  register_picker_actions();
  c.colorPicker.mapMyStash = rt::ds_map_create();
  // Three owned threads; 3713 is the grid's corner cell.
  for (const char* t : {"3713", "310", "321"}) rt::ds_map_set(c.colorPicker.mapMyStash, t, 2);
  ASSERT_EQ(c.catalogue.colorPickerDMCNames[0][0], "3713");
  show_message_box_create_my_stash(c.ui, true, false);
  rt::game_step(20);
  o_messageBox* d = message_box_current();
  ASSERT_NE(d, nullptr);

  const double cx = d->topLeftX + 430, cy = d->topLeftY + 70;
  const unsigned long corner = as_rgb(c.catalogue.colorPickerDMC[0][0]);
  // The picture shows from the grid's second frame on.
  XImage* image = window.grab_when(cx + 2, cy + 2, corner);
  ASSERT_NE(image, nullptr);
  window.save(image, "tavrin_stash_grid.png");
  // The X: both diagonals white, the cell's colour around and between them.
  EXPECT_EQ(rgb(image, cx + 7, cy + 4), 0xFFFFFFu);
  EXPECT_EQ(rgb(image, cx + 13, cy + 4), 0xFFFFFFu);
  EXPECT_EQ(rgb(image, cx + 10, cy + 7), 0xFFFFFFu);
  EXPECT_EQ(rgb(image, cx + 2, cy + 2), corner);
  EXPECT_EQ(rgb(image, cx + 10, cy + 4), corner);
  EXPECT_EQ(rgb(image, cx + 18, cy + 11), corner);
  EXPECT_EQ(rgb(image, cx + 31, cy + 7), as_rgb(c.catalogue.colorPickerDMC[1][0]));
  XDestroyImage(image);

  // "Owned": an unowned cell (column 1, row 0) blends toward the window colour.
  d->myStashShowOwned = true;
  const unsigned long cell = as_rgb(c.catalogue.colorPickerDMC[1][0]);
  const unsigned long cover = as_rgb(dialog_role(c.schemes, *d, 1).bgr);
  // Each channel lies between the cell's colour and the cover's, most of the
  // way to the cover (an 0.82 blend, whatever the layers under it leave).
  const double ux = cx + 21 + 10, uy = cy + 7;
  auto faded = [&](unsigned long p) {
    for (int shift : {0, 8, 16}) {
      const double from = (cell >> shift) & 0xFF, to = (cover >> shift) & 0xFF, got = (p >> shift) & 0xFF;
      if (std::fabs(to - from) < 24) continue;
      const double t = (got - from) / (to - from);
      if (t < 0.7 || t > 0.95) return false;
    }
    return true;
  };
  image = window.grab_when_true([&](XImage* shot) { return faded(rgb(shot, ux, uy)); });
  ASSERT_NE(image, nullptr);
  window.save(image, "tavrin_stash_owned.png");
  EXPECT_TRUE(faded(rgb(image, ux, uy))) << std::hex << rgb(image, ux, uy) << " between " << cell << " and " << cover;
  EXPECT_EQ(rgb(image, cx + 7, cy + 4), 0xFFFFFFu);  // the owned corner keeps its X
  XDestroyImage(image);
  message_box_destroy(c.ui);
}

}  // namespace
}  // namespace tavrin
