// Chart capture's merge, stepper, commit, veil and stitch count, pending:
// weak, doing nothing, so that their definitions replace these.
#include "capture/pending.hpp"

namespace tavrin {

[[gnu::weak]] void image_capture_merge_colors(Controller&, rt::Surface, double) {}
// Gives one handle per capture slot, so the result can be indexed by slot number without a length
// check.
[[gnu::weak]] std::array<rt::Buffer, kCaptureSlots> image_capture_get_current_buffers(Controller&) {
  std::array<rt::Buffer, kCaptureSlots> none{};
  // Each slot is set to none explicitly, so a test for none holds whatever a value-initialised
  // handle contains.
  none.fill(rt::Buffer::none());
  return none;
}
[[gnu::weak]] void image_capture_set_current_buffers(Controller&, const std::array<rt::Buffer, kCaptureSlots>&) {}
[[gnu::weak]] void image_capture_redraw_black_overlay(Controller&) {}
[[gnu::weak]] void image_capture_get_stitch_dimension_count(Controller&) {}
[[gnu::weak]] void image_capture_rebuild_surfaces_using_preview_surfaces(Controller&) {}
// The four fill functions answer -1 and the line function below answers 0; neither value depends
// on the arguments, and the controller is left untouched.
[[gnu::weak]] double image_capture_yellow_flood_fill(Controller&, double, double) { return -1; }
[[gnu::weak]] double image_capture_yellow_flood_fill_all(Controller&, double) { return -1; }
[[gnu::weak]] double image_capture_yellow_flood_fill_erase(Controller&, double, double) { return -1; }
[[gnu::weak]] double image_capture_yellow_flood_fill_erase_all(Controller&, double, double) { return -1; }
[[gnu::weak]] double image_capture_yellow_line(Controller&, rt::DsList, double) { return 0; }

}  // namespace tavrin
