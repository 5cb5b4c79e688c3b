// The stash's rules: valid counts, restoring, skein changes and totals.
#include "colorpicker/stash_store.hpp"

#include <algorithm>
#include <cmath>

#include "rt/debug.hpp"
#include "rt/ds.hpp"

namespace tavrin {

// The fraction is cut before the range test: 2.9 counts as 2, while 0.9 becomes 0 and is refused.
// On false, count is left untouched.
bool my_stash_count_from(const rt::Value& value, double& count) {
  if (!rt::is_number(value)) return false;
  const double v = std::trunc(rt::as_number(value));
  if (!std::isfinite(v) || v < 1 || v > kMyStashMaxSkeins) return false;
  count = v;
  return true;
}

void my_stash_restore_member(rt::DsMap stash, const rt::Value& key, const rt::Value& value) {
  double count = 0;
  if (rt::is_string(key) && my_stash_count_from(value, count)) {
    // Stores the checked whole count, not the raw value, so 2.9 enters the stash as 2.
    rt::ds_map_set(stash, key, count);
    return;
  }
  rt::show_debug_message("settingsMyStash: dropped the member \"" + rt::string(key) + "\" (count " +
                         rt::string(value) + ")");
}

// Remove returns the negated count, which brings the sum in my_stash_change_skeins to 0 and
// deletes the entry. Minus at one skein returns 0, so it never removes a thread.
double my_stash_skein_delta(SkeinButton button, double skeins) {
  switch (button) {
    case SkeinButton::Remove:
      return -skeins;
    case SkeinButton::Plus:
      return 1;
    case SkeinButton::Minus:
      return skeins > 1 ? -1 : 0;
    case SkeinButton::None:
      break;
  }
  return 0;
}

void my_stash_change_skeins(rt::DsMap working, const std::string& thread, double delta) {
  if (thread.empty() || delta == 0 || !rt::ds_exists(working)) return;
  // A missing or non-numeric entry counts as 0, so adding 1 to a thread not yet owned creates it
  // with one skein.
  const rt::Value old = rt::ds_map_find_value(working, thread);
  const double n = (rt::is_number(old) ? rt::as_number(old) : 0) + delta;
  if (n <= 0)
    rt::ds_map_delete(working, thread);
  else
    rt::ds_map_set(working, thread, std::min(n, kMyStashMaxSkeins));
}

// Values that are no valid count are skipped. The sum is 64 bits wide because two counts at the
// limit already exceed 32 bits.
int64_t my_stash_skein_total(rt::DsMap working) {
  int64_t total = 0;
  if (working.is_none() || !rt::ds_exists(working)) return 0;
  rt::ds_map_for_each(working, [&](const rt::Value&, const rt::Value& v) {
    double n = 0;
    if (my_stash_count_from(v, n)) total += static_cast<int64_t>(n);
  });
  return total;
}

int64_t my_stash_owned_count(rt::DsMap working) {
  if (working.is_none() || !rt::ds_exists(working)) return 0;
  return rt::ds_map_size(working);
}

}  // namespace tavrin
