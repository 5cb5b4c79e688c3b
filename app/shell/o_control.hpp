#pragma once
// The controller object of the frame loop: forwards its events to the
// Controller and gives it the runtime's window, views and dialogs.
#include <memory>

#include "rt/loop.hpp"
#include "shell/controller.hpp"

namespace tavrin {

// The runtime's side of the controller's services.
class LoopRuntime : public RuntimeServices {
 public:
  explicit LoopRuntime(bool claim_single_instance) : claim_(claim_single_instance) {}
  void ext_claim_single_instance() override;
  void game_set_speed(double fps) override { rt::game_set_speed(fps); }
  double game_get_speed() override { return rt::game_get_speed(); }
  void randomize() override { rt::randomize(); }
  void window_set_caption(const std::string& c) override { rt::window_set_caption(c); }
  void window_set_colour(double c) override;
  double window_get_width() override { return rt::window_get_width(); }
  double window_get_height() override { return rt::window_get_height(); }
  double window_mouse_get_x() override { return rt::window_mouse_get_x(); }
  double window_mouse_get_y() override { return rt::window_mouse_get_y(); }
  bool is_window_minimized() override { return rt::window_is_minimized(); }
  void show_message(const std::string& m) override { rt::show_message(m); }
  double view_port_width(int v) override;
  double view_port_height(int v) override;
  bool view_visible(int v) override;
  void view_set_visible(int v, bool shown) override;
  void clipboard_set_text(const std::string& t) override { rt::clipboard_set_text(t); }
  void change_cursor(int c) override { rt::window_set_cursor(c); }
  void game_end() override { rt::game_end(); }

 private:
  bool claim_;
};

// Subsystems not built yet: the home screen clears the window with the work
// area's colour; everything else does nothing.
class PendingSubsystems : public SubsystemServices {
 public:
  explicit PendingSubsystems(Controller*& control) : control_(control) {}
  void main_control_none() override;
  void main_control_safe_mode() override;
  // With no project tabs to save, saving writes the settings.
  bool save_file(bool confirm, bool all_tabs) override;

 private:
  Controller*& control_;
};

class o_control : public rt::Instance {
 public:
  static constexpr const char* object_name = "o_control";
  o_control();
  void on_create() override;
  void on_begin_step() override { ctl_->begin_step(); }
  void on_alarm(int index) override { ctl_->alarm(index); }
  void on_draw() override;
  void on_draw_gui() override;
  void on_game_end() override { ctl_->game_end(); }
  void on_async_dialog() override;

  Controller& controller() { return *ctl_; }

 private:
  Controller* self_ = nullptr;
  LoopRuntime runtime_;
  PendingSubsystems subsystems_;
  std::unique_ptr<Controller> ctl_;
};

// The error summary {"message", "stack", "line"} of an escaped error.
rt::DsMap crash_error_summary(const rt::ErrorRecord& e);

// Whether start-up claims the single running copy (off for headless runs).
void set_claim_single_instance(bool claim);

}  // namespace tavrin
