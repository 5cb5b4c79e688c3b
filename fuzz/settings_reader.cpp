// The settings file as start-up reads it, from arbitrary bytes: reading
// never fails, and what was read survives a save and a second read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "private_save_area.hpp"
#include "shell/settings.hpp"

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = private_save_area() + kSettingsFile;
  write_bytes(file, data, size);
  SettingsState s;
  rt::DsMap stash = rt::ds_map_create();
  load_settings(s, stash);
  if (!save_settings(s, s.settingsTabNameLastViewed, s.settingsTabTypeLastViewed, stash, false)) std::abort();
  SettingsState again;
  rt::DsMap stash_again = rt::ds_map_create();
  load_settings(again, stash_again);
  if (rt::ds_map_size(stash_again) != rt::ds_map_size(stash) || again.settingsToggleLightMode != s.settingsToggleLightMode ||
      again.settingsTabNameLastViewed != s.settingsTabNameLastViewed ||
      again.settingsTosCaptureSignedUtc != s.settingsTosCaptureSignedUtc)
    std::abort();
  rt::ds_map_destroy(stash);
  rt::ds_map_destroy(stash_again);
  return 0;
}
