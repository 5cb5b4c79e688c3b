#pragma once
// The call-stack block of the debug output and the summary of an unhandled
// error.
#include "lib/program_state.hpp"
#include "rt/crash.hpp"
#include "rt/handles.hpp"

namespace tavrin {

// A numbered block listing the current script frames, innermost first, one a
// line; a leading "gml_Script_" (else "gml_Object_") is taken off a frame.
void debug_call_stack(LibraryState& lib);
// A new map {"message", "stack", "line"}: the frames joined by " > " and the
// routine with its line, each text with the first "gml_Script_" and then the
// first "gml_Object_" taken out. The caller owns the map.
rt::DsMap clean_error_log(const rt::ErrorRecord& error);

}  // namespace tavrin
