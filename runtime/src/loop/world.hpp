#pragma once
// What the frame loop needs of the instance set.
#include <functional>
#include <string>
#include <vector>

#include "rt/instance.hpp"

namespace rt::detail {

// Runs one event of an instance with its script frame on the call stack.
void run_event(Instance& i, const std::string& event, const std::function<void()>& body);
// Calls fn for each instance of the object alive when the walk starts (all
// for rt::all) and still alive when its turn comes, in creation order.
void walk_instances(ObjectIndex object, const std::function<void(Instance&)>& fn);
// Live instances in drawing order: higher depth first.
std::vector<Instance*> draw_order();
// Frees destroyed instances when no walk is in progress.
void purge_dead();
// Drops every instance without running events.
void clear_instances();

}  // namespace rt::detail
