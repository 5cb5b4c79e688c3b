/*
 * Checks two ways of telling where a script was running: the live call-stack dump written to the
 * debug output, and the three-entry map made from a caught error record. The dump tests stack up
 * frames by naming them with RT_SCRIPT and read back the lines a DebugCapture collected. The
 * summary test fills an error record by hand and compares the resulting texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/controller.hpp"
#include "lib/debug_log.hpp"
#include "lib/error_log.hpp"
#include "lib_test_support.hpp"
#include "rt/crash.hpp"
#include "rt/ds.hpp"

using namespace tavrin;

namespace {

void inner_script(Controller& control) {
  RT_SCRIPT("gml_Script_inner_script");
  debug_call_stack(control.lib);
}

void outer_script(Controller& control) {
  RT_SCRIPT("gml_Object_o_control_Draw_0");
  inner_script(control);
}

std::string text(rt::DsMap m, const char* key) { return rt::as_string(rt::ds_map_find_value(m, key)); }

}  // namespace

TEST(CallStack, OneLinePerFrameWithTheLeadingPrefixTakenOff) {
  DebugCapture out;
  Controller control;
  // This message uses up block 0, so the stack dump starts at lines[2] as block 1, and debugVal
  // ends at 1, the number of the last block.
  debug(control.lib, {"UPDATE"});
  outer_script(control);
  ASSERT_GE(out.lines.size(), 4u);
  EXPECT_EQ(out.lines[0], "\n--- 0.) ---");
  EXPECT_EQ(out.lines[2], "\n--- 1.) ---");
  // Innermost first; no line for the terminator.
  ASSERT_EQ(out.lines.size(), 5u);
  // A match at position 0 means "starts with", so the test leaves open what follows the name on
  // the line.
  EXPECT_EQ(out.lines[3].rfind("inner_script", 0), 0u) << out.lines[3];
  EXPECT_EQ(out.lines[4].rfind("o_control_Draw_0", 0), 0u) << out.lines[4];
  EXPECT_EQ(control.lib.debugVal, 1);
}

TEST(CallStack, OnlyOnePrefixAndOnlyAtTheStart) {
  DebugCapture out;
  Controller control;
  {
    RT_SCRIPT("gml_Script_a_gml_Object_b");
    RT_SCRIPT("plain_gml_Script_c");
    debug_call_stack(control.lib);
  }
  ASSERT_EQ(out.lines.size(), 3u);
  EXPECT_EQ(out.lines[1].rfind("plain_gml_Script_c", 0), 0u) << out.lines[1];
  EXPECT_EQ(out.lines[2].rfind("a_gml_Object_b", 0), 0u) << out.lines[2];
}

TEST(ErrorSummary, StackMessageAndLine) {
  struct Case {
    std::vector<std::string> stack;
    std::string script;
    int line;
    std::string stack_text, line_text;
  };
  // Unlike the live dump, the summary also removes a prefix from the middle of a text, but only
  // one of each kind: "gml_Script_x_gml_Object_y" gives "x_y", while a doubled "gml_Script_" keeps
  // its second copy.
  const Case cases[] = {
      {{"gml_Script_save_file (line 3)"}, "gml_Script_save_file", 3, "save_file (line 3)", "save_file:3"},
      {{"gml_Script_a", "gml_Object_o_control_Draw_0"}, "parse", 12, "a > o_control_Draw_0", "parse:12"},
      {{"gml_Script_x_gml_Object_y"}, "gml_Object_o_b_gml_Script_z", 1, "x_y", "o_b_z:1"},
      {{"gml_Script_gml_Script_twice"}, "s", 0, "gml_Script_twice", "s:0"},
      {{}, "", 0, "", ":0"},
  };
  for (const Case& c : cases) {
    rt::ErrorRecord e;
    e.message = "Variable not set #2";
    e.stacktrace = c.stack;
    e.script = c.script;
    e.line = c.line;
    rt::DsMap m = clean_error_log(e);
    EXPECT_EQ(rt::ds_map_size(m), 3);
    EXPECT_EQ(text(m, "message"), "Variable not set #2");
    EXPECT_EQ(text(m, "stack"), c.stack_text);
    EXPECT_EQ(text(m, "line"), c.line_text);
    rt::ds_map_destroy(m);
  }
}
