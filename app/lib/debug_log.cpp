/*
 * Turns controller state and loose values into lines of debug output, and appends checkpoint texts
 * to a file. Block numbers live in the caller's LibraryState, so blocks written through the same
 * state share one running count. The mask summary only reads its tab.
 */
#include "lib/debug_log.hpp"

#include "rt/buffer.hpp"
#include "rt/debug.hpp"
#include "rt/ds.hpp"
#include "rt/files.hpp"
#include "rt/strings.hpp"

namespace tavrin {

void debug_block_header(LibraryState& lib) {
  // The count starts at -1 and is raised before printing, so the first block is number 0.
  lib.debugVal += 1;
  rt::show_debug_message(rt::string_hash_to_newline("#--- " + rt::string(lib.debugVal) + ".) ---"));
}

void debug(LibraryState& lib, std::initializer_list<rt::Value> values) {
  debug_block_header(lib);
  for (const rt::Value& v : values) rt::show_debug_message(rt::string(v));
}

void debug_yellow_state(const CaptureTab& tab, const std::string& label) {
  rt::Buffer mask = tab.buffImageCaptureYellowOverlayStitch;
  // -1 stands for a missing mask buffer, which keeps it apart from a mask with 0 marked pixels.
  double marked = -1;
  if (rt::buffer_exists(mask)) {
    marked = 0;
    auto* bytes = static_cast<const unsigned char*>(rt::buffer_get_address(mask));
    // Four bytes make a pixel, and a nonzero fourth byte marks it; the division drops an
    // incomplete last pixel.
    for (int64_t p = 0, pixels = rt::buffer_get_size(mask) / 4; p < pixels; ++p)
      if (bytes[4 * p + 3] != 0) marked += 1;
  }
  rt::Value cached = -1;
  if (tab.mapImageCaptureCurrentBuffs)
    cached = static_cast<double>(tab.mapImageCaptureCurrentBuffs->buffs[kCaptureSlotYellowOverlay].id);
  const rt::Value undo_size = static_cast<double>(tab.listImageCaptureCompressedUndoRedo.size());
  rt::show_debug_message(label + " | yellow px=" + rt::string(marked) + " | working id=" + rt::string(mask.id) +
                         " | cache yellow id=" + rt::string(cached) + " | undo idx=" +
                         rt::string(tab.imageCaptureUndoRedoIndex) + " / size=" + rt::string(undo_size));
}

void checkpoint_log(const std::string& text) {
  rt::TextFile f = rt::file_text_open_append(rt::game_save_id() + "Debugger/import_checkpoints.txt");
  if (f.is_none()) return;
  rt::file_text_write_string(f, text);
  rt::file_text_writeln(f);
  rt::file_text_close(f);
}

}  // namespace tavrin
