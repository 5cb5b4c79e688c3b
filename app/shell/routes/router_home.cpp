// The home screen's command router: the image toolbar drawn, only New
// Project, Help and Settings (and an open dialog's buttons) enabled.
#include "dialogs/message_box.hpp"
#include "shell/controller.hpp"
#include "shell/routes/new_project.hpp"
#include "shell/routes/button_frame.hpp"
#include "ui/button_ids.hpp"
#include "ui/panes.hpp"

namespace tavrin {

// The home screen shows the image toolbar (its places and labels); only
// these rows act. Outside a dialog the dialogs' buttons stay disabled, and so
// do the image toolbar's other buttons, which have no row here.
const CommandTable& home_commands() {
  using B = o_button;
  static const CommandTable t = with_dialog_commands(
      {
          {ButtonId::Help, kOffToolbar, "", always_enabled, [](Controller&, B&) { toggle_help_page(); }},
          {ButtonId::Settings, kOffToolbar, "", always_enabled, [](Controller&, B&) { toggle_settings(); }},
          {ButtonId::NewProject, kOffToolbar, "", always_enabled, [](Controller& c, B&) { toggle_new_project(c); }},
      },
      nullptr, nullptr);
  return t;
}

bool home_draws(ButtonId id) { return image_draws(id); }

double home_button_alpha(Controller& c, ButtonId id) {
  // Extracting a PDF's images is the home screen's running job.
  return command_alpha(c, home_commands(), dialog_buttons_guard(c, c.home.toggleExtractPdfImages, id), id, nullptr);
}

void main_button_none(Controller& c, o_button& b) {
  static const ButtonRouter r{
      home_draws,
      home_draws,
      [](Controller&, const o_button& btn, int view, bool& in_band) {
        return common_button_placement(btn, view, in_band);
      },
      &home_commands(),
      nullptr,
      home_button_alpha,
  };
  run_button_frame(c, b, r);
}

}  // namespace tavrin
