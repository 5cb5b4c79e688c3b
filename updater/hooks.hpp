#pragma once
// Test hooks of the updater, compiled into test builds only
// (TAVRIN_UPDATER_TEST_HOOKS). They are read from the environment once:
//   TAVRIN_UPDATER_TEST_TIME_SCALE  factor applied to every pause and wait
//   TAVRIN_UPDATER_TEST_RENAME_FAULTS  "suffix:errno:times,...": a rename whose
//       source path ends in suffix fails with errno, times times (0: always)
//   TAVRIN_UPDATER_TEST_CRASH  "exception" or "signal": crash inside the run
#include <string>

namespace tavrin::updater::hooks {

// Whether this build honours the hooks.
bool Enabled();

double TimeScale();
void SetTimeScaleForTesting(double scale);

// The errno a rename of source must fail with, or 0.
int RenameFault(const std::string& source);
void SetRenameFaultsForTesting(const std::string& spec);

// Throws or raises a fatal signal when the crash hook asks for it.
void MaybeCrash();

}  // namespace tavrin::updater::hooks
