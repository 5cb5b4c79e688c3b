#pragma once
// What the controller needs of the window, dialogs and the subsystems that
// are not built yet. Every call has a default that does nothing visible; the
// program's frame loop and each subsystem override their part.
#include <string>

namespace tavrin {

// Window, views, dialogs and process: the runtime's side.
class RuntimeServices {
 public:
  virtual ~RuntimeServices() = default;
  virtual void ext_claim_single_instance() {}
  virtual void game_set_speed(double) {}
  virtual double game_get_speed() { return 60; }
  virtual void randomize() {}
  virtual void window_set_caption(const std::string&) {}
  virtual void window_set_colour(double) {}
  virtual double window_get_width() { return 1280; }
  virtual double window_get_height() { return 720; }
  virtual double window_mouse_get_x() { return 0; }
  virtual double window_mouse_get_y() { return 0; }
  virtual bool is_window_minimized() { return false; }
  virtual void show_message(const std::string&) {}
  virtual double view_port_width(int) { return 0; }
  virtual double view_port_height(int) { return 0; }
  virtual bool view_visible(int) { return false; }
  virtual void view_set_visible(int, bool) {}
  virtual void view_set_ext(double, double) {}
  virtual void change_cursor(int) {}
  virtual void loading_wheel_start() {}
  virtual void loading_wheel_stop() {}
  virtual void clipboard_set_text(const std::string&) {}
  virtual void game_end() {}
};

// Subsystems that the controller calls into.
class SubsystemServices {
 public:
  virtual ~SubsystemServices() = default;
  // Window layout, toolbars and tab strip.
  virtual void set_image_buttons_config() {}
  virtual void set_build_buttons_config() {}
  virtual void toggle_left_window_pane(bool) {}
  virtual void adjust_screen_size_for_clarity() {}
  virtual void set_view_to_tab() {}
  virtual void set_ui_buttons(int) {}
  virtual void reset_slider_positions(int /*slot*/) {}
  // Screen controllers, called once per drawn view.
  virtual void main_control_none() {}
  virtual void main_control_image() {}
  virtual void main_control_build() {}
  virtual void main_control_safe_mode() {}
  // Project files: loaders give false for a file that cannot be read.
  virtual bool image_load_file(const std::string&) { return false; }
  virtual void image_import_file_from_tavr(int /*slot*/) {}
  virtual bool build_load_file(const std::string&) { return false; }
  virtual void build_import_file_from_tavr(int /*slot*/) {}
  virtual bool image_import_blank_canvas(int /*slot*/, int /*width*/, int /*height*/) { return true; }
  virtual bool save_file(bool /*confirm*/, bool /*all_tabs*/) { return true; }
  // Dialogs.
  virtual void show_message_box(const std::string& /*text*/, int /*kind*/) {}
  virtual void destroy_message_boxes() {}
  // Whether a dialog of the kind is open.
  virtual bool message_box_exists(int /*kind*/) { return false; }
  // Whether the image tab in the slot is in chart-capture mode.
  virtual bool image_capture_on(int /*slot*/) { return false; }
  // Add Text, update check.
  virtual void add_text_set_fonts() {}
  virtual void start_manifest_download() {}
  virtual void start_update_download() {}
  virtual void update_hand_off() {}
};

}  // namespace tavrin
