// The controller object and the runtime's side of its services.
#include "shell/o_control.hpp"

#include "ext/os.hpp"
#include "lib/error_log.hpp"
#include "rt/graphics.hpp"
#include "shell/safe_mode_screen.hpp"

namespace tavrin {

namespace {

bool g_claim = true;

}  // namespace

rt::DsMap crash_error_summary(const rt::ErrorRecord& e) { return clean_error_log(e); }

void set_claim_single_instance(bool claim) { g_claim = claim; }

void LoopRuntime::ext_claim_single_instance() {
  if (claim_ && tavrin::ext_claim_single_instance.bound()) tavrin::ext_claim_single_instance();
}
void LoopRuntime::window_set_colour(double c) {
  rt::window_set_colour(static_cast<uint32_t>(c));
  rt::room_set_background_colour(static_cast<uint32_t>(c));
}
double LoopRuntime::view_port_width(int v) { return rt::view_get_wport(v); }
double LoopRuntime::view_port_height(int v) { return rt::view_get_hport(v); }
bool LoopRuntime::view_visible(int v) { return rt::view_get_visible(v); }
void LoopRuntime::view_set_visible(int v, bool shown) { rt::view_set_visible(v, shown); }

void PendingSubsystems::main_control_none() {
  if (control_ == nullptr || program().tavrin_safe_mode) return;
  rt::draw_clear(rt::Colour(static_cast<uint32_t>(palette_colour(*control_, *control_, 0))));
}

void PendingSubsystems::main_control_safe_mode() {
  if (control_ != nullptr) tavrin::main_control_safe_mode(*control_);
}

bool PendingSubsystems::save_file(bool, bool) {
  return control_ != nullptr && !program().tavrin_safe_mode && control_->save_settings(false);
}

o_control::o_control() : runtime_(g_claim), subsystems_(self_) {}

void o_control::on_create() {
  ctl_ = std::make_unique<Controller>(runtime_, subsystems_, rt::working_directory());
  self_ = ctl_.get();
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

void o_control::on_draw_gui() { ctl_->draw_gui(); }

void o_control::on_async_dialog() {
  const rt::AsyncLoad& a = rt::async_load();
  ctl_->async_dialog(a.number("status") > 0.5, a.text("result"));
}

}  // namespace tavrin
