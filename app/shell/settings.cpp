// Writing and reading the settings file.
#include "shell/settings.hpp"

#include <tuple>

#include "colorpicker/stash_store.hpp"

namespace tavrin {

namespace {

// The readers accept booleans written as JSON booleans or numbers.
void read_bool(rt::DsMap m, const char* key, bool& out) {
  rt::Value v = rt::ds_map_find_value(m, key);
  if (rt::is_numeric(v)) out = rt::as_bool(v);
}
void read_number(rt::DsMap m, const char* key, double& out) {
  rt::Value v = rt::ds_map_find_value(m, key);
  if (rt::is_numeric(v)) out = rt::as_number(v);
}
void read_text(rt::DsMap m, const char* key, std::string& out) {
  rt::Value v = rt::ds_map_find_value(m, key);
  if (rt::is_string(v)) out = rt::as_string(v);
}

// The decoded settings object, or none when the file is missing or its text
// is not Base64 of a JSON object.
rt::DsMap read_settings_object() {
  rt::Buffer file = rt::buffer_load_limited(kSettingsFile, kSettingsMaxBytes);
  if (file.is_none()) return {};
  std::string text;
  if (rt::buffer_get_size(file) > 0) text = rt::as_string(rt::buffer_peek(file, 0, rt::buffer_string));
  rt::buffer_delete(file);
  if (text.empty()) return {};
  std::string json = rt::base64_decode(text);
  if (json.empty()) return {};
  try {
    rt::DsMap m = rt::json_decode(json);
    // A top-level value that is not an object lands under "default".
    if (rt::ds_map_size(m) == 1 && rt::ds_map_exists(m, "default")) {
      rt::ds_map_destroy(m);
      return {};
    }
    return m;
  } catch (const rt::Error&) {
    return {};
  }
}

// Writes the JSON text as the settings file: Base64 and a 0 byte, through a
// temporary file renamed into place.
bool write_settings_text(const std::string& json) {
  rt::Buffer b = rt::buffer_create(1024, rt::buffer_grow, 1);
  rt::buffer_seek(b, rt::buffer_seek_start, 0);
  rt::buffer_write(b, rt::buffer_string, rt::base64_encode(json));
  bool ok = rt::buffer_save(b, kSettingsFile);
  rt::buffer_delete(b);
  return ok;
}

}  // namespace

std::string settings_json(const SettingsState& s, const std::string& targetFileName, double targetFileTypeIndex,
                          rt::DsMap mapMyStash) {
  rt::DsMap m = rt::ds_map_create();
  rt::ds_map_set(m, "settingsTosCaptureSignedUtc", s.settingsTosCaptureSignedUtc);
  rt::ds_map_set(m, "settingsToggleLightMode", s.settingsToggleLightMode);
  rt::ds_map_set(m, "settingsToggleSortByAscendingDescending", s.settingsToggleSortByAscendingDescending);
  rt::ds_map_set(m, "settingsCycleSortByIndexColorsStitchCount", s.settingsCycleSortByIndexColorsStitchCount);
  rt::ds_map_set(m, "settingsToggleCheckerBoardBackground", s.settingsToggleCheckerBoardBackground);
  rt::ds_map_set(m, "settingsToggleSaveOnClose", s.settingsToggleSaveOnClose);
  rt::ds_map_set(m, "settingsTabNameLastViewed", targetFileName);
  rt::ds_map_set(m, "settingsTabTypeLastViewed", targetFileTypeIndex);
  rt::ds_map_set(m, "settingsDisplayReleaseNotesOnLoad", s.settingsDisplayReleaseNotesOnLoad);
  // The help page's shop line and support address are written only when they
  // differ from the built-in ones, so a later default reaches files that never
  // changed them.
  const SettingsState defaults;
  for (auto [key, value, fallback] :
       {std::tuple{"settingsShopLabel", &s.settingsShopLabel, &defaults.settingsShopLabel},
        std::tuple{"settingsShopLinkText", &s.settingsShopLinkText, &defaults.settingsShopLinkText},
        std::tuple{"settingsShopLinkUrl", &s.settingsShopLinkUrl, &defaults.settingsShopLinkUrl},
        std::tuple{"settingsSupportAddress", &s.settingsSupportAddress, &defaults.settingsSupportAddress}})
    if (*value != *fallback) rt::ds_map_set(m, key, *value);
  // The stash is encoded where it is (a reference the map does not own):
  // copying a large stash first only cost time.
  if (rt::ds_exists(mapMyStash))
    rt::ds_map_set(m, "settingsMyStash", rt::Value(mapMyStash));
  else
    rt::ds_map_add_map(m, "settingsMyStash", rt::ds_map_create());
  std::string json;
  try {
    json = rt::json_encode(m);
  } catch (...) {
    rt::ds_map_destroy(m);
    throw;
  }
  rt::ds_map_destroy(m);
  return json;
}

bool save_settings(const SettingsState& s, const std::string& targetFileName, double targetFileTypeIndex,
                   rt::DsMap mapMyStash, bool writePlainCopy) {
  const std::string json = settings_json(s, targetFileName, targetFileTypeIndex, mapMyStash);
  const bool ok = write_settings_text(json);
  if (writePlainCopy) {
    rt::TextFile f = rt::file_text_open_write(kSettingsPlainCopy);
    if (!f.is_none()) {
      rt::file_text_write_string(f, json);
      rt::file_text_close(f);
    }
  }
  return ok;
}

void load_settings(SettingsState& s, rt::DsMap mapMyStash) {
  s = SettingsState{};
  rt::DsMap m = read_settings_object();
  if (m.is_none()) {
    // No settings yet (a first start, or a file that cannot be read): saving
    // on close starts on, so that quitting never drops chart work without a
    // word. A settings file keeps the choice it stores.
    s.settingsToggleSaveOnClose = true;
    return;
  }
  read_text(m, "settingsTosCaptureSignedUtc", s.settingsTosCaptureSignedUtc);
  read_number(m, "settingsToggleLightMode", s.settingsToggleLightMode);
  read_number(m, "settingsCycleSortByIndexColorsStitchCount", s.settingsCycleSortByIndexColorsStitchCount);
  read_bool(m, "settingsToggleSortByAscendingDescending", s.settingsToggleSortByAscendingDescending);
  read_bool(m, "settingsToggleSaveOnClose", s.settingsToggleSaveOnClose);
  read_bool(m, "settingsToggleCheckerBoardBackground", s.settingsToggleCheckerBoardBackground);
  read_text(m, "settingsTabNameLastViewed", s.settingsTabNameLastViewed);
  read_number(m, "settingsTabTypeLastViewed", s.settingsTabTypeLastViewed);
  read_bool(m, "settingsDisplayReleaseNotesOnLoad", s.settingsDisplayReleaseNotesOnLoad);
  read_text(m, "settingsShopLabel", s.settingsShopLabel);
  read_text(m, "settingsShopLinkText", s.settingsShopLinkText);
  read_text(m, "settingsShopLinkUrl", s.settingsShopLinkUrl);
  read_text(m, "settingsSupportAddress", s.settingsSupportAddress);
  // The colour scheme indexes the two-row palette: anything else reads as a
  // truth value (a number above 0.5 is the second scheme).
  s.settingsToggleLightMode = rt::truth(s.settingsToggleLightMode) ? 1 : 0;
  if (rt::ds_map_is_map(m, "settingsMyStash")) {
    rt::DsMap stash = rt::as_map(rt::ds_map_find_value(m, "settingsMyStash"));
    rt::ds_map_for_each(stash, [&](const rt::Value& k, const rt::Value& v) { my_stash_restore_member(mapMyStash, k, v); });
  }
  rt::ds_map_destroy(m);
}

bool patch_settings_for_update() {
  rt::DsMap m = read_settings_object();
  if (!rt::ds_exists(m)) return true;  // nothing readable to patch
  bool ok = false;
  try {
    rt::ds_map_set(m, "settingsDisplayReleaseNotesOnLoad", true);
    rt::ds_map_set(m, "settingsTosCaptureSignedUtc", "");
    ok = write_settings_text(rt::json_encode(m));
  } catch (...) {
    rt::ds_map_destroy(m);
    throw;
  }
  rt::ds_map_destroy(m);
  return ok;
}

}  // namespace tavrin
