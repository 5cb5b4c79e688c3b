#pragma once
// The thread stash: the saved map (ColourPickerState::mapMyStash, thread
// number to skein count) and the rules every copy of it follows. My Stash
// edits a working copy with these operations; Okay commits it
// (my_stash_commit, shell/picker_actions.hpp).
#include <cstdint>
#include <string>

#include "rt/handles.hpp"
#include "rt/value.hpp"

namespace tavrin {

// The largest skein count kept: what a stored count may be and where plus
// stops.
inline constexpr double kMyStashMaxSkeins = 2147483647;

// The skein count a stored value stands for: a finite number from 1 to
// kMyStashMaxSkeins, its fraction cut. False for anything else.
bool my_stash_count_from(const rt::Value& value, double& count);

// Copies one member of the settings file's stash object into the stash.
// A member whose count is no valid count is dropped with a debug line; a
// thread number no catalogue cell has is kept.
void my_stash_restore_member(rt::DsMap stash, const rt::Value& key, const rt::Value& value);

// A list row's skein buttons.
enum class SkeinButton { None, Minus, Plus, Remove };

// The change a released row button makes to a thread of `skeins` skeins:
// remove takes them all, plus adds one, minus takes one while more than one
// is left.
double my_stash_skein_delta(SkeinButton button, double skeins);

// Adds delta to the thread's count in the working stash: a count of 0 or
// less deletes the entry, a count above kMyStashMaxSkeins stops there.
// Nothing happens for an empty thread or a delta of 0.
void my_stash_change_skeins(rt::DsMap working, const std::string& thread, double delta);

// The sum of all counts (0 for an empty or missing map).
int64_t my_stash_skein_total(rt::DsMap working);
// The number of entries, every key counted (0 for a missing map).
int64_t my_stash_owned_count(rt::DsMap working);

}  // namespace tavrin
