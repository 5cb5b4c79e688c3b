#pragma once
// The user settings: the o_control variables whose names are the keys of the
// settings file Settings/settings.bin in the save area. The file is the
// Base64 text of one JSON object followed by a 0 byte.
#include <string>

#include "rt/core.hpp"
#include "shell/settings_state.hpp"

namespace tavrin {

inline constexpr const char* kSettingsFile = "Settings/settings.bin";
inline constexpr const char* kSettingsPlainCopy = "Debugger/settings.txt";
// A larger file is not read (defaults instead): far above any real stash.
inline constexpr int64_t kSettingsMaxBytes = int64_t{8} << 20;

// The JSON text of the settings as written: the last viewed tab is the
// active one (targetFileName, targetFileTypeIndex), the stash a copy of
// mapMyStash.
std::string settings_json(const SettingsState& s, const std::string& targetFileName, double targetFileTypeIndex,
                          rt::DsMap mapMyStash);

// Writes the whole settings file (through a temporary file renamed into
// place), and with writePlainCopy also Debugger/settings.txt. False when the
// settings file could not be written; the old file then stays.
bool save_settings(const SettingsState& s, const std::string& targetFileName, double targetFileTypeIndex,
                   rt::DsMap mapMyStash, bool writePlainCopy);

// Reads the settings file into s and the stash into mapMyStash (which the
// caller created empty). A missing, empty, truncated or corrupt file gives
// the defaults and an empty stash; a key that is absent or of the wrong kind
// keeps its default while the others are read.
void load_settings(SettingsState& s, rt::DsMap mapMyStash);

// Before an update from safe mode: sets the settings file's
// "settingsDisplayReleaseNotesOnLoad" to true and "settingsTosCaptureSignedUtc"
// to "", keeping every other key. A missing or unreadable file is left alone
// (true); false when the patched file could not be written.
bool patch_settings_for_update();

}  // namespace tavrin
