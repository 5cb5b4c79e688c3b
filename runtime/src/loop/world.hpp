#pragma once
// What the frame loop needs of the instance set.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/instance.hpp"

namespace rt::detail {

// Runs one event of an instance with its script frame on the call stack.
void run_event(Instance& i, std::string_view event, const std::function<void()>& body);
// Calls fn for each instance of the object alive when the walk starts (all
// for rt::all) and still alive when its turn comes, in creation order.
void walk_instances(ObjectIndex object, const std::function<void(Instance&)>& fn);
// Live instances in drawing order: higher depth first.
std::vector<Instance*> draw_order();
// Whether an instance of draw_order is still alive (not destroyed since).
bool instance_alive(const Instance& i);
// Frees destroyed instances when no walk is in progress.
void purge_dead();
// Drops every instance without running events.
void clear_instances();

}  // namespace rt::detail
