// An error escaping an event of the frame loop reaches the controller's
// handler, which leaves a crash log that the next start turns into safe mode.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rt/debug.hpp"
#include "rt/loop.hpp"
#include "save_area.hpp"
#include "shell/crash_log.hpp"
#include "shell/o_control.hpp"

namespace tavrin {
namespace {

// Runs a small game whose one instance raises an error during its step, and follows that error
// until it rests on disk. The loop passes the error record to the installed handler, which
// shortens it to a summary and gives that to the controller. The controller's output is then
// checked twice, as lines caught by the debug hook and as the log file, which is unpacked in the
// order base64, zlib, JSON. The handler and the hook have to be in place before the game starts
// and are taken out after it shuts down.
struct o_thrower : rt::Instance {
  static constexpr const char* object_name = "o_thrower";
  void on_step() override {
    RT_SCRIPT("scr_explode");
    rt::raise("the chart has no rows");
  }
};

using CrashLoop = SaveAreaTest;

TEST_F(CrashLoop, EscapedErrorReachesTheHandlerWhichWritesTheCrashLog) {
  Controller c(dir.path());
  // The lambda holds a reference to the local controller, so the handler is cleared again before
  // the test returns.
  rt::exception_unhandled_handler([&c](const rt::ErrorRecord& e) { return c.unhandled_exception_handler(crash_error_summary(e)); });
  rt::RoomSetup room;
  room.instances.push_back({0, 0, 0, rt::object_index<o_thrower>()});
  std::vector<std::string> debugLines;
  const rt::DebugMessageHook before = rt::set_debug_message_hook([&](const std::string& m) { debugLines.push_back(m); });
  rt::game_start(rt::GameOptions{}, room);
  // Three frames are allowed, but the raise in the step event must already have stopped the game.
  rt::game_step(3);
  EXPECT_FALSE(rt::game_running());
  rt::game_shutdown();
  rt::exception_unhandled_handler(nullptr);
  rt::set_debug_message_hook(before);

  const std::string text = TempDir::read(dir / kCrashLogFile);
  ASSERT_FALSE(text.empty());
  std::string bytes = rt::base64_decode(text);
  std::string json(1 << 16, '\0');
  // uncompress reads the buffer's capacity from size and writes the real length back, so the
  // string is cut to it afterwards. JSON longer than 65536 bytes would fail the Z_OK check.
  uLongf size = json.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(json.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()), Z_OK);
  json.resize(size);
  rt::DsMap summary = rt::json_decode(json);
  // The debug output holds two numbered blocks: the error's parts, then the
  // summary's JSON text.
  const auto fatal = std::find(debugLines.begin(), debugLines.end(), "FATAL ERROR");
  ASSERT_NE(fatal, debugLines.end());
  ASSERT_GE(debugLines.end() - fatal, 6);
  EXPECT_NE(fatal[-1].find(".) ---"), std::string::npos);
  EXPECT_EQ(fatal[1], "1.) " + rt::as_string(rt::ds_map_find_value(summary, "message")));
  EXPECT_EQ(fatal[2], "2.) " + rt::as_string(rt::ds_map_find_value(summary, "stack")));
  EXPECT_EQ(fatal[3], "3.) " + rt::as_string(rt::ds_map_find_value(summary, "line")));
  EXPECT_NE(fatal[4].find(".) ---"), std::string::npos);
  EXPECT_EQ(fatal[5], json);
  EXPECT_NE(rt::as_string(rt::ds_map_find_value(summary, "message")).find("the chart has no rows"), std::string::npos);
  EXPECT_NE(rt::as_string(rt::ds_map_find_value(summary, "stack")).find("scr_explode"), std::string::npos);
  EXPECT_NE(rt::as_string(rt::ds_map_find_value(summary, "line")).find("scr_explode"), std::string::npos);
  rt::ds_map_destroy(summary);
  EXPECT_EQ(read_crash_log_text(), text);
}

}  // namespace
}  // namespace tavrin
