#pragma once
// The controller object of the frame loop: forwards its events to the
// Controller.
#include <memory>

#include "rt/loop.hpp"
#include "shell/controller.hpp"

namespace tavrin {

class o_control : public rt::Instance {
 public:
  static constexpr const char* object_name = "o_control";
  void on_create() override;
  void on_begin_step() override { ctl_->begin_step(); }
  void on_alarm(int index) override;
  void on_draw() override;
  void on_draw_gui() override { ctl_->draw_gui(); }
  void on_game_end() override { ctl_->game_end(); }
  void on_async_dialog() override;
  void on_async_http() override;

  Controller& controller() { return *ctl_; }

 private:
  std::unique_ptr<Controller> ctl_;
};

// The error summary {"message", "stack", "line"} of an escaped error.
rt::DsMap crash_error_summary(const rt::ErrorRecord& e);

}  // namespace tavrin
