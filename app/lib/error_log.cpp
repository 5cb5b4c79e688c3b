/*
 * Shortens runtime frame names for two outputs: the current call stack goes to the debug output as
 * a numbered block, and an error record becomes a map of texts. The first strips a prefix only at
 * the start of a frame, the second anywhere in the text.
 */
#include "lib/error_log.hpp"

#include <string>
#include <vector>

#include "lib/debug_log.hpp"
#include "rt/debug.hpp"
#include "rt/ds.hpp"
#include "rt/strings.hpp"

namespace tavrin {

namespace {

const std::string kScriptPrefix = "gml_Script_";
const std::string kObjectPrefix = "gml_Object_";

// Takes off one prefix at most: gml_Script_gml_Object_a becomes gml_Object_a, where
// without_first_prefixes gives a.
std::string without_leading_prefix(const std::string& frame) {
  for (const std::string* prefix : {&kScriptPrefix, &kObjectPrefix})
    if (frame.starts_with(*prefix)) return frame.substr(prefix->size());
  return frame;
}

std::string without_first_prefixes(const std::string& text) {
  return rt::string_replace(rt::string_replace(text, kScriptPrefix, ""), kObjectPrefix, "");
}

}  // namespace

void debug_call_stack(LibraryState& lib) {
  debug_block_header(lib);
  std::vector<std::string> frames = rt::debug_get_callstack();
  // Popping an empty vector is undefined, hence the test.
  if (!frames.empty()) frames.pop_back();  // the terminator
  for (const std::string& frame : frames) rt::show_debug_message(without_leading_prefix(frame));
}

rt::DsMap clean_error_log(const rt::ErrorRecord& error) {
  std::string stack;
  for (std::size_t i = 0; i < error.stacktrace.size(); ++i) {
    if (i > 0) stack += " > ";
    stack += without_first_prefixes(error.stacktrace[i]);
  }
  rt::DsMap summary = rt::ds_map_create();
  rt::ds_map_set(summary, "message", error.message);
  rt::ds_map_set(summary, "stack", stack);
  rt::ds_map_set(summary, "line", without_first_prefixes(error.script) + ":" + rt::string(error.line));
  return summary;
}

}  // namespace tavrin
