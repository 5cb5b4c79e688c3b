// Writing and reading the crash log.
#include "shell/crash_log.hpp"

namespace tavrin {

std::string encode_crash_log(rt::DsMap summary) {
  const std::string json = rt::json_encode(summary);
  rt::Buffer raw = rt::buffer_create(1024, rt::buffer_grow, 1);
  rt::buffer_write(raw, rt::buffer_text, json);
  // The write position bounds the input, not the buffer's size: a 200-byte summary in the
  // 1024-byte buffer would otherwise drag its unused tail into the log.
  rt::Buffer packed = rt::buffer_compress(raw, 0, rt::buffer_tell(raw));
  std::string text = rt::buffer_base64_encode(packed, 0, rt::buffer_get_size(packed));
  rt::buffer_delete(raw);
  rt::buffer_delete(packed);
  return text;
}

bool write_crash_log(rt::DsMap summary) {
  const std::string text = encode_crash_log(summary);
  rt::Buffer b = rt::buffer_create(1024, rt::buffer_grow, 1);
  rt::buffer_write(b, rt::buffer_text, text);
  bool ok = rt::buffer_save(b, rt::game_save_id() + kCrashLogFile);
  rt::buffer_delete(b);
  return ok;
}

std::string read_crash_log_text() {
  try {
    rt::FileReadError why = rt::FileReadError::none;
    rt::Buffer b = rt::buffer_load_limited(kCrashLogFile, kCrashLogMaxBytes, &why);
    if (b.is_none()) {
      // A missing log is the normal case after a clean end, so it passes without a message or a
      // move.
      if (why != rt::FileReadError::missing) {
        rt::show_debug_message(std::string("Crash log ") + rt::file_read_error_text(why) + ": moved to " +
                               kCrashLogUnreadableFile);
        // Clears the target name for the rename, so only the latest unreadable log is kept.
        rt::file_delete(kCrashLogUnreadableFile);
        rt::file_rename(kCrashLogFile, kCrashLogUnreadableFile);
      }
      return "";
    }
    std::string text;
    // An empty file gives "" without a peek, as there is no text to read from it.
    if (rt::buffer_get_size(b) > 0) text = rt::as_string(rt::buffer_peek(b, 0, rt::buffer_text));
    rt::buffer_delete(b);
    return text;
  } catch (const rt::Error&) {
    return "";
  }
}

}  // namespace tavrin
