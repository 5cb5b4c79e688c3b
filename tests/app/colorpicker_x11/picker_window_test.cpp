// The colour picker in a real window under a private X server: in DMC mode
// the grid's corner cell shows thread 3713, the white arrow stands over the
// selected thread and the swatch shows its colour; in colour-field mode the
// field's top-left corner is white at full brightness.
#include <gtest/gtest.h>

#include "colorpicker/open_picker.hpp"
#include "colorpicker/picker_body.hpp"
#include "shell/dialog_body.hpp"
#include "dialogs/message_box.hpp"
#include "lib/program_state.hpp"
#include "palette/catalogue.hpp"
#include "palette/lookup_tables.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_view.hpp"
#include "rt/loop.hpp"
#include "runtime/core/temp_dir.hpp"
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

TEST(PickerWindow, GridAndFieldShowTheirColours) {
  constexpr int W = 620, H = 480;
  TAVRIN_START_PROGRAM_WINDOW(window, "640x480x24", W, H);
  test::show_view(kViewWorkArea, W, H);
  Controller& c = window.c();
  program().cursorInWindow = 1;
  set_colour_palette(c.schemes);
  fill_colour_field(c.colorPicker);
  build_dmc_catalogue(c.catalogue, std::string(TAVRIN_BIN_DIR) + "/" + kSwatchSheetFile);
  TempDir tables;
  ASSERT_TRUE(create_lab_lookup_table(tables.path() + "/"));
  c.colourTable.buffLABLookUpTable = rt::buffer_load(tables.path() + "/" + kLabTableFile);
  register_colour_picker_dialogs();
  register_picker_actions();
  c.projectState.tabIndex = 0;
  // A thread in the middle of the grid is the starting colour.
  const double picked = c.catalogue.colorPickerDMC[6][8];
  ASSERT_NE(picked, -1);
  c.image[0].imageColorRectangleLeft = picked;
  c.image[0].imageToggleColorPickerDMC = true;
  open_colour_picker(c.colorPicker, c.ui, c.image[0].imageToggleColorPickerDMC, 0, kColourSourceDrawing);
  rt::game_step(20);
  o_messageBox* d = message_box_current();
  ASSERT_NE(d, nullptr);

  const double GX = d->colorPickerTopLeftX, GY = d->colorPickerTopLeftY;
  const unsigned long corner = as_rgb(c.catalogue.colorPickerDMC[0][0]);
  EXPECT_EQ(c.catalogue.colorPickerDMCNames[0][0], "3713");
  XImage* image = window.grab_when(GX + 10, GY + 7, corner);
  ASSERT_NE(image, nullptr);
  window.save(image, "tavrin_picker_dmc.png");
  EXPECT_EQ(rgb(image, GX + 10, GY + 7), corner);
  // The arrow: white above the selected cell's top edge.
  const double sx = d->colorPickerXDMC, sy = d->colorPickerYDMC;
  const double ax = GX + sx * 21 - 1 + 10, ay = GY + sy * 14 - 1;
  int white = 0;
  for (double py = ay - 12; py <= ay - 6; ++py) white += rgb(image, ax, py) == 0xFFFFFFu;
  EXPECT_GE(white, 5);
  // The swatch in the picked colour.
  const double E = d->colorPickerDrawHeight - 256;
  EXPECT_EQ(rgb(image, d->topLeftX + d->colorPickerDrawWidth + 130, d->topLeftY + E + 310), as_rgb(d->adjustedCol));
  EXPECT_EQ(d->adjustedCol, picked);
  XDestroyImage(image);

  // Colour-field mode at full brightness.
  message_box_destroy(c.ui);
  c.image[0].imageColorRectangleLeft = 0xFFFFFF;
  c.image[0].imageToggleColorPickerDMC = false;
  open_colour_picker(c.colorPicker, c.ui, c.image[0].imageToggleColorPickerDMC, 0, kColourSourceDrawing);
  rt::game_step(20);
  d = message_box_current();
  ASSERT_NE(d, nullptr);
  EXPECT_DOUBLE_EQ(d->imageBrightness, 1);
  image = window.grab_when(d->colorPickerTopLeftX + 1, d->colorPickerTopLeftY + 1, 0xFFFFFF);
  ASSERT_NE(image, nullptr);
  window.save(image, "tavrin_picker_field.png");
  const unsigned long p = rgb(image, d->colorPickerTopLeftX + 1, d->colorPickerTopLeftY + 1);
  EXPECT_GE(p & 0xFF, 0xF0u);
  EXPECT_GE((p >> 8) & 0xFF, 0xF0u);
  EXPECT_GE((p >> 16) & 0xFF, 0xF0u);
  XDestroyImage(image);
  message_box_destroy(c.ui);
}

}  // namespace
}  // namespace tavrin
