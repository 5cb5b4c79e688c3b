/*
 * Lets test builds scale the updater's waits, make renames fail and crash the run on request. The
 * settings live in one State, built at first use and kept for the process, so later changes to the
 * environment have no effect. Without TAVRIN_UPDATER_TEST_HOOKS the environment is not read: the
 * scale stays 1 and no fault or crash is set, unless a ForTesting setter changes the scale or the
 * faults.
 */
#include "hooks.hpp"

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tavrin::updater::hooks {
namespace {

struct Fault {
  std::string suffix;
  int code = 0;
  int remaining = 0;  // 0: every time
  // Kept apart from remaining, so that a counted fault that has run down to 0 does not turn into
  // one that fires every time.
  bool unlimited = true;
};

struct State {
  double scale = 1.0;
  std::vector<Fault> faults;
  std::string crash;
};

// Splits each item from the right, so a suffix may hold colons but not commas: "a:b:16:2" gives
// suffix "a:b", code 16 and 2 times. Items with fewer than two colons or without a positive code
// are dropped.
std::vector<Fault> parse_faults(const std::string& spec) {
  std::vector<Fault> out;
  std::stringstream items(spec);
  std::string item;
  while (std::getline(items, item, ',')) {
    size_t a = item.rfind(':');
    // With the last colon at 0, a - 1 would wrap round and find that same colon again.
    size_t b = a == std::string::npos || a == 0 ? std::string::npos : item.rfind(':', a - 1);
    if (b == std::string::npos) continue;
    Fault f;
    f.suffix = item.substr(0, b);
    f.code = std::atoi(item.substr(b + 1, a - b - 1).c_str());
    f.remaining = std::atoi(item.substr(a + 1).c_str());
    f.unlimited = f.remaining <= 0;
    if (f.code > 0) out.push_back(f);
  }
  return out;
}

State& state() {
  static State s = [] {
    State init;
#ifdef TAVRIN_UPDATER_TEST_HOOKS
    if (const char* v = std::getenv("TAVRIN_UPDATER_TEST_TIME_SCALE")) init.scale = std::atof(v);
    if (init.scale < 0) init.scale = 0;
    if (const char* v = std::getenv("TAVRIN_UPDATER_TEST_RENAME_FAULTS")) init.faults = parse_faults(v);
    if (const char* v = std::getenv("TAVRIN_UPDATER_TEST_CRASH")) init.crash = v;
#endif
    return init;
  }();
  return s;
}

bool ends_with(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool Enabled() {
#ifdef TAVRIN_UPDATER_TEST_HOOKS
  return true;
#else
  return false;
#endif
}

double TimeScale() { return state().scale; }
void SetTimeScaleForTesting(double scale) { state().scale = scale < 0 ? 0 : scale; }

// The first matching fault that is not used up wins: "x:16:2,x:1:1" gives 16, 16, 1 and then 0 for
// a source ending in x.
int RenameFault(const std::string& source) {
  for (Fault& f : state().faults) {
    if (!ends_with(source, f.suffix)) continue;
    if (f.unlimited) return f.code;
    if (f.remaining > 0) {
      --f.remaining;
      return f.code;
    }
  }
  return 0;
}

void SetRenameFaultsForTesting(const std::string& spec) { state().faults = parse_faults(spec); }

void MaybeCrash() {
  const std::string& crash = state().crash;
  if (crash == "exception") throw std::runtime_error("crash requested by the test hook");
  if (crash == "signal") std::raise(SIGSEGV);
}

}  // namespace tavrin::updater::hooks
