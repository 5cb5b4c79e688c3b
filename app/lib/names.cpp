/*
 * Builds tab names, timestamps and a comparable number for versions. The tab functions only read
 * listTabs: one looks for an exact name, the other tries numbered names through it until one is
 * free, and storing the result is left to the caller.
 */
#include "lib/names.hpp"

#include <vector>

#include "rt/ds.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "rt/time.hpp"

namespace tavrin {

std::string zero_pad(double n, int width) {
  std::string text = rt::string(n);
  while (rt::string_length(text) < width) text = "0" + text;
  return text;
}

std::string get_timestamp_iso_8601() {
  // Puts the caller's time zone back however the call ends.
  struct ZoneGuard {
    rt::Timezone saved = rt::date_get_timezone();
    ~ZoneGuard() { rt::date_set_timezone(saved); }
  } guard;
  // Must follow the guard, which has to save the caller's zone before it changes.
  rt::date_set_timezone(rt::timezone_utc);
  // One reading feeds all six fields, so they cannot straddle a change of second.
  double now = rt::date_current_datetime();
  return zero_pad(rt::date_get_year(now), 4) + "-" + zero_pad(rt::date_get_month(now), 2) + "-" +
         zero_pad(rt::date_get_day(now), 2) + "T" + zero_pad(rt::date_get_hour(now), 2) + ":" +
         zero_pad(rt::date_get_minute(now), 2) + ":" + zero_pad(rt::date_get_second(now), 2) + "Z";
}

bool name_exists(rt::DsList listTabs, const std::string& name) {
  for (int64_t i = 0; i < rt::ds_list_size(listTabs); ++i) {
    rt::Value entry = rt::ds_list_find_value(listTabs, i);
    if (!rt::is_map(entry)) continue;
    rt::Value tab_name = rt::ds_map_find_value(rt::as_map(entry), "name");
    if (rt::is_string(tab_name) && rt::as_string(tab_name) == name) return true;
  }
  return false;
}

std::string get_updated_file_name_if_duplicate_detected(rt::DsList listTabs, const std::string& name) {
  if (!name_exists(listTabs, name)) return name;
  std::string root = name;
  double counter = 0;
  int64_t length = rt::string_length(name);
  if (length > 0 && rt::string_char_at(name, length) == ")") {
    int64_t open = rt::string_last_pos("(", name);
    if (open > 0) {
      // For "Chart (2)" the length is 9 and the bracket is at 7, so one character is copied from
      // position 8. The root becomes "Chart" and counting starts at 3.
      std::string inside = rt::string_copy(name, open + 1, length - open - 1);
      // Empty brackets or other characters are no counter: "Chart (a)" stays whole as the root and
      // is tried as "Chart (a) (0)".
      bool digits = !inside.empty() && rt::string_digits(inside) == inside;
      // A number too large to count on from exactly is no counter: counting
      // would never leave it.
      constexpr double kExactLimit = 9007199254740992.0;  // 2^53
      double value = 0;
      for (char c : inside) value = rt::min(value * 10 + (c - '0'), kExactLimit);
      if (digits && value < kExactLimit) {
        root = rt::string_copy(name, 1, open - 1);
        if (!root.empty() && root.back() == ' ') root.pop_back();
        counter = value + 1;
      }
    }
  }
  while (true) {
    std::string candidate = root + " (" + rt::string(counter) + ")";
    if (!name_exists(listTabs, candidate)) return candidate;
    counter += 1;
  }
}

double version_to_number(const rt::Value& version) {
  std::vector<std::string> parts = rt::string_split(rt::string(version), ".");
  double n = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    double value = 0;
    if (i < parts.size())
      for (char c : rt::string_digits(parts[i])) value = rt::min(value * 10 + (c - '0'), 99);
    // Each part gets two decimal places: 2.2.5 gives 20205, and 3.1 gives 30100 with its missing
    // part as 0. The cap of 99 stops a large part from spilling into the one before it.
    n = n * 100 + value;
  }
  return n;
}

}  // namespace tavrin
