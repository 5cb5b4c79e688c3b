// The controller object of the frame loop.
#include "shell/o_control.hpp"

#include "lib/error_log.hpp"
#include "rt/graphics.hpp"

namespace tavrin {

rt::DsMap crash_error_summary(const rt::ErrorRecord& e) { return clean_error_log(e); }

void o_control::on_create() {
  ctl_ = std::make_unique<Controller>(rt::working_directory());
  Controller* c = ctl_.get();
  if (program().tavrin_is_production)
    rt::exception_unhandled_handler([c](const rt::ErrorRecord& e) { return c->unhandled_exception_handler(crash_error_summary(e)); });
  rt::draw_set_colour(rt::Colour(0));
  rt::draw_set_halign(rt::fa_left);
  rt::draw_set_valign(rt::fa_top);
  ctl_->create();
  alarm[0] = ctl_->alarm0;
  alarm[2] = ctl_->alarm2;
}

void o_control::on_draw() {
  // The screens read and re-arm the update check's alarm.
  ctl_->alarm0 = alarm[0];
  ctl_->draw();
  alarm[0] = ctl_->alarm0;
}

void o_control::on_alarm(int index) {
  // The update check re-arms alarm 0 itself.
  ctl_->alarm0 = alarm[0];
  ctl_->alarm(index);
  alarm[0] = ctl_->alarm0;
}

void o_control::on_async_http() {
  const rt::AsyncLoad& a = rt::async_load();
  ctl_->async_http(a.number("id"), a.number("status"));
}

void o_control::on_async_dialog() {
  const rt::AsyncLoad& a = rt::async_load();
  ctl_->async_dialog(a.number("status") > 0.5, a.text("result"));
}

}  // namespace tavrin
