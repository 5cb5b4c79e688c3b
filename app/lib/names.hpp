#pragma once
// UTC timestamps, unique tab names and version numbers.
#include <string>

#include "rt/handles.hpp"
#include "rt/value.hpp"

namespace tavrin {

// The current time in UTC as YYYY-MM-DDTHH:MM:SSZ, whatever the time zone of
// the date functions (which is the same after the call as before it).
std::string get_timestamp_iso_8601();
// The text of n padded on the left with "0" to at least `width` characters.
std::string zero_pad(double n, int width);

// Whether a tab record of listTabs has exactly this "name".
bool name_exists(rt::DsList listTabs, const std::string& name);
// The name itself when no open tab has it, else the first free variant
// "root (k)": a name ending in a numbered suffix counts on from its number,
// any other name starts at (0).
std::string get_updated_file_name_if_duplicate_detected(rt::DsList listTabs, const std::string& name);

// a * 10000 + b * 100 + c of the first three "."-separated parts of the
// version's text, each part's digits taken as a number capped at 99.
double version_to_number(const rt::Value& version);

}  // namespace tavrin
