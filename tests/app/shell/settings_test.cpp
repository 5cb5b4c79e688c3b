// The settings file: round trips, defaults and damaged files.
#include <gtest/gtest.h>

#include "save_area.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/settings.hpp"

namespace tavrin {
namespace {

// Thread numbers of the test stash ("T0", "T1", ...).
std::string stash_key(int i) {
  std::string key = "T";
  key += std::to_string(i);
  return key;
}

using Settings = SaveAreaTest;

std::string settings_file(const TempDir& d) { return d / kSettingsFile; }

// What a start without a readable settings file has: the defaults, with
// saving on close on.
void expect_first_start(const SettingsState& s, rt::DsMap stash) {
  // These are the values load_settings must leave when it can read nothing. The tab type is -1,
  // which differs from the 0 that a stored file may hold.
  EXPECT_EQ(s.settingsTosCaptureSignedUtc, "");
  EXPECT_EQ(s.settingsToggleLightMode, 1);
  EXPECT_EQ(s.settingsCycleSortByIndexColorsStitchCount, 1);
  EXPECT_FALSE(s.settingsToggleSortByAscendingDescending);
  EXPECT_TRUE(s.settingsToggleSaveOnClose);
  EXPECT_TRUE(s.settingsToggleCheckerBoardBackground);
  EXPECT_EQ(s.settingsTabNameLastViewed, "");
  EXPECT_EQ(s.settingsTabTypeLastViewed, -1);
  EXPECT_FALSE(s.settingsDisplayReleaseNotesOnLoad);
  EXPECT_EQ(rt::ds_map_size(stash), 0);
}

TEST_F(Settings, RoundTripKeepsEveryValueAndALargeStash) {
  // Every value set here differs from the one expect_first_start lists, so a key lost in writing
  // or reading shows up as a default.
  SettingsState s;
  s.settingsTosCaptureSignedUtc = "2024-03-14T09:05:00Z";
  s.settingsToggleLightMode = 0;
  s.settingsCycleSortByIndexColorsStitchCount = 2;
  s.settingsToggleSortByAscendingDescending = true;
  s.settingsToggleSaveOnClose = false;
  s.settingsToggleCheckerBoardBackground = false;
  s.settingsDisplayReleaseNotesOnLoad = true;
  rt::DsMap stash = rt::ds_map_create();
  // The counts run from 1 to 7 and repeat: T0 has 1, T6 has 7, T7 has 1 again. Neighbouring
  // entries differ, so swapped values would be noticed.
  for (int i = 0; i < 500; ++i) rt::ds_map_set(stash, stash_key(i), i % 7 + 1);
  // The name and kind of the last tab are passed beside the settings, not inside them, yet come
  // back as settingsTabNameLastViewed and settingsTabTypeLastViewed. The last argument asks for
  // the readable copy as well.
  ASSERT_TRUE(save_settings(s, "Chart \xC3\xA9", 2, stash, false));

  std::string bytes = TempDir::read(settings_file(dir));
  ASSERT_GT(bytes.size(), 1024u);  // the buffer grew past its first size
  EXPECT_EQ(bytes.back(), '\0');
  // The first zero byte is also the last byte: one terminator, and none inside the text.
  EXPECT_EQ(bytes.find('\0'), bytes.size() - 1);

  SettingsState r;
  // This flag is set beforehand to show that loading clears it. The file's own flag,
  // settingsDisplayReleaseNotesOnLoad, is a separate field and does come back true.
  r.settingsDisplayReleaseNotes = true;
  rt::DsMap read = rt::ds_map_create();
  load_settings(r, read);
  EXPECT_EQ(r.settingsTosCaptureSignedUtc, s.settingsTosCaptureSignedUtc);
  EXPECT_EQ(r.settingsToggleLightMode, 0);
  EXPECT_EQ(r.settingsCycleSortByIndexColorsStitchCount, 2);
  EXPECT_TRUE(r.settingsToggleSortByAscendingDescending);
  EXPECT_FALSE(r.settingsToggleSaveOnClose);
  EXPECT_FALSE(r.settingsToggleCheckerBoardBackground);
  EXPECT_EQ(r.settingsTabNameLastViewed, "Chart \xC3\xA9");
  EXPECT_EQ(r.settingsTabTypeLastViewed, 2);
  EXPECT_TRUE(r.settingsDisplayReleaseNotesOnLoad);
  EXPECT_FALSE(r.settingsDisplayReleaseNotes);
  ASSERT_EQ(rt::ds_map_size(read), 500);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(rt::as_number(rt::ds_map_find_value(read, stash_key(i))), i % 7 + 1);
}

TEST_F(Settings, TheHelpPageShopLineIsKeptOnlyWhereItDiffersFromTheBuiltInOne) {
  SettingsState s;
  rt::DsMap stash = rt::ds_map_create();
  ASSERT_TRUE(save_settings(s, "", 0, stash, true));
  // The readable copy is searched because the settings file itself is base64, where no key name
  // could be found.
  std::string plain = TempDir::read(dir / kSettingsPlainCopy);
  for (const char* key : {"settingsShopLabel", "settingsShopLinkText", "settingsShopLinkUrl", "settingsSupportAddress"})
    EXPECT_EQ(plain.find(key), std::string::npos) << key;

  // Three of the four values are changed and the link text is left alone, so the reload must mix
  // stored values with one built-in value.
  s.settingsShopLabel = "Charts:";
  s.settingsShopLinkUrl = "https://example.org/charts";
  s.settingsSupportAddress = "help@example.org";
  ASSERT_TRUE(save_settings(s, "", 0, stash, false));
  SettingsState r;
  load_settings(r, rt::ds_map_create());
  EXPECT_EQ(r.settingsShopLabel, "Charts:");
  // Comparing with a fresh SettingsState keeps the test valid when the built-in text changes.
  EXPECT_EQ(r.settingsShopLinkText, SettingsState{}.settingsShopLinkText);
  EXPECT_EQ(r.settingsShopLinkUrl, "https://example.org/charts");
  EXPECT_EQ(r.settingsSupportAddress, "help@example.org");
}

TEST_F(Settings, PlainCopyHoldsTheEncodedJson) {
  SettingsState s;
  rt::DsMap stash = rt::ds_map_create();
  rt::ds_map_set(stash, "310", 2);
  ASSERT_TRUE(save_settings(s, "", 0, stash, true));
  std::string bytes = TempDir::read(settings_file(dir));
  std::string plain = TempDir::read(dir / kSettingsPlainCopy);
  // The terminator is not part of the base64 text, so it is cut off before decoding.
  EXPECT_EQ(rt::base64_decode(bytes.substr(0, bytes.size() - 1)), plain);
  // Counts are written as whole numbers, 2 and not 2.0.
  EXPECT_NE(plain.find("\"settingsMyStash\":{\"310\":2}"), std::string::npos);
}

TEST_F(Settings, UnusableFilesGiveTheDefaults) {
  SettingsState good;
  // The sound file holds scheme 0 and one stash entry, both unlike the defaults, so a damaged copy
  // that was still read in part would be caught.
  good.settingsToggleLightMode = 0;
  rt::DsMap stash = rt::ds_map_create();
  rt::ds_map_set(stash, "310", 2);
  ASSERT_TRUE(save_settings(good, "x", 1, stash, false));
  const std::string valid = TempDir::read(settings_file(dir));
  struct Case { const char* what; std::string bytes; };
  // The cases fail at different stages: no text at all, text that is cut or is no base64, base64
  // whose JSON breaks off after the colon, and sound JSON that is a list where an object is
  // needed. All must end in the same defaults, with no value half taken over.
  const Case cases[] = {
      {"empty", ""},
      {"only the terminator", std::string(1, '\0')},
      {"truncated", valid.substr(0, valid.size() / 2)},
      {"not base64", "!!!!" + std::string(1, '\0')},
      {"base64 of no JSON", rt::base64_encode("{\"settingsToggleLightMode\":") + '\0'},
      {"base64 of a JSON array", rt::base64_encode("[1,2]") + '\0'},
      {"binary noise", std::string("\x89PNG\r\n\x1a\n\xff\xfe", 10)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir::write(settings_file(dir), k.bytes);
    SettingsState s;
    s.settingsToggleSaveOnClose = false;  // reading resets what was there
    rt::DsMap read = rt::ds_map_create();
    load_settings(s, read);
    expect_first_start(s, read);
    rt::ds_map_destroy(read);
  }
}

TEST_F(Settings, NoFileGivesTheDefaultsWithSaveOnCloseOn) {
  SettingsState s;
  rt::DsMap read = rt::ds_map_create();
  // Nothing was saved in this fresh area, so the load meets a missing file. The result must match
  // that of a damaged one.
  load_settings(s, read);
  expect_first_start(s, read);
}

TEST_F(Settings, EachKeyIsReadOnItsOwn) {
  // Booleans as numbers, a key of the wrong kind, an unknown key, trailing
  // zero bytes, a stash entry that is no number.
  const std::string json =
      R"({"settingsToggleLightMode":false,"settingsToggleSaveOnClose":0,"settingsToggleCheckerBoardBackground":0,)"
      R"("settingsCycleSortByIndexColorsStitchCount":true,"settingsTabNameLastViewed":5,"settingsTabTypeLastViewed":1,)"
      R"("unknown":3,"settingsMyStash":{"310":4,"bad":"x"}})";
  // Five zero bytes follow the text here where a save writes one, so the reader must not count on
  // removing exactly one byte.
  TempDir::write(settings_file(dir), rt::base64_encode(json) + std::string(5, '\0'));
  SettingsState s;
  rt::DsMap read = rt::ds_map_create();
  load_settings(s, read);
  // A stored false becomes the number 0, and below a stored true becomes 1, since these two
  // settings are numbers in memory.
  EXPECT_EQ(s.settingsToggleLightMode, 0);
  EXPECT_FALSE(s.settingsToggleSaveOnClose);  // a stored choice is kept
  EXPECT_FALSE(s.settingsToggleCheckerBoardBackground);
  EXPECT_EQ(s.settingsCycleSortByIndexColorsStitchCount, 1);
  EXPECT_EQ(s.settingsTabNameLastViewed, "");  // wrong kind: default
  EXPECT_EQ(s.settingsTabTypeLastViewed, 1);
  // The entry "bad" is dropped because its value is text, but it does not take "310" down with it.
  EXPECT_EQ(rt::ds_map_size(read), 1);
  EXPECT_EQ(rt::as_number(rt::ds_map_find_value(read, "310")), 4);
}

TEST_F(Settings, ColourSchemeBeyondTheTwoSchemesReadsAsATruthValue) {
  // The stored number ends up as 0 or 1, the two rows the palette has. 7 counts as true; -3 and
  // 0.4 count as false, so the value is neither clamped nor rounded up.
  for (auto [stored, want] : {std::pair{"0", 0.0}, {"1", 1.0}, {"7", 1.0}, {"-3", 0.0}, {"0.4", 0.0}}) {
    SCOPED_TRACE(stored);
    TempDir::write(settings_file(dir), rt::base64_encode(std::string("{\"settingsToggleLightMode\":") + stored + "}") + '\0');
    SettingsState s;
    rt::DsMap read = rt::ds_map_create();
    load_settings(s, read);
    EXPECT_EQ(s.settingsToggleLightMode, want);
  }
}

// #RRGGBB of every role of both schemes.
TEST(ColourSchemes, EveryRoleOfBothSchemes) {
  // The position in each list is the role number, so a new role needs an entry at the same place
  // in both lists.
  const char* cream[kColourRoles] = {"FDFAEE", "E6DECB", "E6DECB", "33302C", "FDFAEE", "4C4B48", "FFFFFF", "999790",
                                     "FDFAEE", "FFFFFF", "FDFAEE", "33302C", "FDFAEE", "33302C", "4C4B48", "4C4B48",
                                     "4C4B48", "E6DECB", "999790", "4C4B48", "000000", "FDFAEE", "FDFAEE"};
  const char* teal[kColourRoles] = {"0D2D33", "14444C", "FFFFFF", "FFFFFF", "0D2D33", "FFFFFF", "000000", "0D2D33",
                                    "0D2D33", "FFFFFF", "FFFFFF", "000000", "FFFFFF", "000000", "14444C", "FFFFFF",
                                    "FFFFFF", "14444C", "0D2D33", "FFFFFF", "FFFFFF", "14444C", "0D2D33"};
  auto value_of = [](const char* rgb) {
    unsigned v = std::stoul(rgb, nullptr, 16);
    // For the first cream entry, FDFAEE, red FD moves to the bottom, green FA stays in the middle
    // and blue EE goes to the top, which gives 0xEEFAFD.
    return static_cast<double>((v >> 16) | (v & 0xFF00) | (v & 0xFF) << 16);  // #RRGGBB to 0xBBGGRR
  };
  ColourSchemeState c;
  set_colour_palette(c);
  SettingsState s;
  for (int role = 0; role < kColourRoles; ++role) {
    SCOPED_TRACE(role);
    EXPECT_EQ(c.colorPalette[0][role], value_of(cream[role]));
    EXPECT_EQ(c.colorPalette[1][role], value_of(teal[role]));
    // A default SettingsState has scheme 1, so the lookup must return the teal row.
    EXPECT_EQ(palette_colour(c, s, role), value_of(teal[role]));  // the default scheme
  }
}

TEST(ColourSchemes, GlobalButtonStatesMirrorTheSettings) {
  ColourSchemeState c;
  // 9 is a value no setting here produces, so a slot that the mirroring skips would stand out.
  c.GMS2GlobalButtonState.fill(9);
  SettingsState s;
  s.settingsCycleSortByIndexColorsStitchCount = 2;
  s.settingsToggleSortByAscendingDescending = true;
  s.settingsToggleLightMode = 0;
  s.settingsToggleSaveOnClose = true;
  s.settingsToggleCheckerBoardBackground = false;
  mirror_global_button_states(c, s);
  // Slots 2 to 6 hold the sort key (2), sort order (1), scheme (0), save on close (1) and
  // checkerboard (0). Slots 0 and 1 mirror no setting and must be reset from 9 to 0.
  EXPECT_EQ(c.GMS2GlobalButtonState, (std::array<double, 7>{0, 0, 2, 1, 0, 1, 0}));
}

}  // namespace
}  // namespace tavrin
