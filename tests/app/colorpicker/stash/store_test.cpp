// The stash store: valid counts and the restore, the skein rule, Add Thread,
// Remove All, the commit and the drop.
#include <cmath>
#include <filesystem>
#include <limits>

#include "colorpicker/ui_router_pending.hpp"
#include "rt/gfx_surface.hpp"
#include "shell/settings.hpp"
#include "stash_fixture.hpp"

namespace tavrin {
namespace {

using StoreTest = StashTest;

TEST_F(StoreTest, RestoreKeepsOnlyWholeCountsInRange) {
  struct Case {
    const char* what;
    rt::Value value;
    double kept;  // 0: dropped
  };
  const Case cases[] = {
      {"one", rt::Value(1.0), 1},
      {"largest", rt::Value(2147483647.0), 2147483647},
      {"fraction cut", rt::Value(2.5), 2},
      {"zero", rt::Value(0.0), 0},
      {"negative", rt::Value(-3.0), 0},
      {"below one", rt::Value(0.7), 0},
      {"too large", rt::Value(1e300), 0},
      {"one past the largest", rt::Value(2147483648.0), 0},
      {"infinite", rt::Value(std::numeric_limits<double>::infinity()), 0},
      {"not a number", rt::Value(std::numeric_limits<double>::quiet_NaN()), 0},
      {"text", rt::Value(std::string("x")), 0},
      {"undefined", rt::Value(), 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    rt::DsMap m = rt::ds_map_create();
    my_stash_restore_member(m, "310", k.value);
    // A dropped value must leave the key out altogether, since the totals count keys.
    EXPECT_EQ(rt::ds_map_exists(m, "310"), k.kept != 0);
    if (k.kept != 0) {
      EXPECT_EQ(rt::as_number(rt::ds_map_find_value(m, "310")), k.kept);
    }
    rt::ds_map_destroy(m);
  }
}

// One bad member must not cost the others: of the nine members in the first text, 310, 700 and
// NOPE load and six are dropped. A stash that is an array, a plain number or absent loads as
// empty.
TEST_F(StoreTest, SettingsFileWithOddMembersLoadsTheGoodOnes) {
  const std::string json = R"({"settingsMyStash":{"310":4,"321":0,"666":-3,"700":2.5,"701":1e300,"702":"x",)"
                           R"("703":null,"704":{},"NOPE":7}})";
  const std::string kinds[] = {json, R"({"settingsMyStash":[1,2]})", R"({"settingsMyStash":5})", R"({})"};
  for (const std::string& text : kinds) {
    SCOPED_TRACE(text);
    rt::TextFile f = rt::file_text_open_write(kSettingsFile);
    // The settings file holds its JSON in base64, so the text is encoded before it is written.
    rt::file_text_write_string(f, rt::base64_encode(text));
    rt::file_text_close(f);
    SettingsState s;
    rt::DsMap m = rt::ds_map_create();
    load_settings(s, m);
    if (text == json) {
      EXPECT_EQ(rt::ds_map_size(m), 3);
      EXPECT_EQ(rt::as_number(rt::ds_map_find_value(m, "310")), 4);
      EXPECT_EQ(rt::as_number(rt::ds_map_find_value(m, "700")), 2);
      EXPECT_EQ(rt::as_number(rt::ds_map_find_value(m, "NOPE")), 7);  // unknown to the catalogue: kept
    } else {
      EXPECT_EQ(rt::ds_map_size(m), 0);
    }
    rt::ds_map_destroy(m);
  }
}

// Each step is worked out as a delta from the current count and then applied. Minus stops at 1 and
// keeps the entry, so of the three buttons only Remove takes a thread out; Plus at the largest
// count leaves it unchanged.
TEST_F(StoreTest, SkeinRule) {
  struct Case {
    const char* what;
    SkeinButton button;
    double before, after;  // 0: no entry
  };
  const Case cases[] = {
      {"plus has no small ceiling", SkeinButton::Plus, 99, 100},
      {"plus stops at the largest count", SkeinButton::Plus, kMyStashMaxSkeins, kMyStashMaxSkeins},
      {"minus at two", SkeinButton::Minus, 2, 1},
      {"minus at one", SkeinButton::Minus, 1, 1},
      {"remove", SkeinButton::Remove, 7, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    rt::DsMap m = rt::ds_map_create();
    rt::ds_map_set(m, "310", k.before);
    // The delta depends on the count before the change, so both calls must be given the same state
    // of the map.
    my_stash_change_skeins(m, "310", my_stash_skein_delta(k.button, k.before));
    EXPECT_EQ(rt::ds_map_exists(m, "310"), k.after != 0);
    if (k.after != 0) {
      EXPECT_EQ(rt::as_number(rt::ds_map_find_value(m, "310")), k.after);
    }
    rt::ds_map_destroy(m);
  }
}

// Adding works on the selected cell and starts a thread at one skein. An owned thread keeps its
// count, here 3, and without a selection nothing is added.
TEST_F(StoreTest, AddThreadOnlyForAnUnownedSelection) {
  own({"310"}, 3);
  o_messageBox* d = open_stash(true);
  const auto [bx, by] = cell_of("BLANC");
  // With 310 owned, the dialog opens with BLANC selected, which is why the first add needs no
  // click.
  ASSERT_EQ(d->myStashSelectedX, bx);
  my_stash_add_thread(c().catalogue);
  EXPECT_EQ(skeins_of(d, "BLANC"), 1);
  EXPECT_EQ(d->myStashCenterOnName, "BLANC");
  // The centring request lasts until the next body frame, which uses it and clears it.
  frames(1);
  EXPECT_EQ(d->myStashCenterOnName, "");
  const auto [x, y] = cell_of("310");
  show_message_box_my_stash_select_cell(c().catalogue, *d, x, y, true);
  d->myStashScrollY = 0;
  my_stash_add_thread(c().catalogue);
  EXPECT_EQ(skeins_of(d, "310"), 3);
  EXPECT_EQ(d->myStashCenterOnName, "");
  // A selection of -1, -1 means no cell; the map stays at 310 and BLANC.
  d->myStashSelectedX = d->myStashSelectedY = -1;
  my_stash_add_thread(c().catalogue);
  EXPECT_EQ(rt::ds_map_size(working(d)), 2);
  // Neither command acts on another dialog.
  message_box_destroy(c().ui);
  my_stash_add_thread(c().catalogue);
  show_message_box_my_stash_remove_all();
}

// Remove All empties only the working map and takes the view back to the start; Okay then carries
// the empty map into the saved stash and the file.
TEST_F(StoreTest, RemoveAllThenOkaySavesAnEmptyStash) {
  own({"310", "321", "BLANC"}, 2);
  o_messageBox* d = open_stash(true);
  // Both view settings are moved off their reset values first, or the checks below would prove
  // nothing.
  d->myStashShowOwned = true;
  d->myStashScrollY = 30;
  show_message_box_my_stash_remove_all();
  EXPECT_EQ(rt::ds_map_size(working(d)), 0);
  EXPECT_EQ(d->myStashScrollY, 0);
  EXPECT_FALSE(d->myStashShowOwned);
  EXPECT_EQ(rt::ds_map_size(saved()), 3);  // the stash waits for Okay
  show_message_box_continue_okay(c());
  EXPECT_EQ(rt::ds_map_size(saved()), 0);
  SettingsState s;
  // Reading into a fresh map checks the file itself and not the stash in memory.
  rt::DsMap read = rt::ds_map_create();
  load_settings(s, read);
  EXPECT_EQ(rt::ds_map_size(read), 0);
  rt::ds_map_destroy(read);
}

// Okay commits even when the working map equals the saved one: the version goes up to 1, the file
// is written and the drawn thread legends are freed.
TEST_F(StoreTest, OkayWritesVersionsAndDropsLegendsEvenWithoutEdits) {
  own({"310"}, 2);
  c().exports[0].surfDmcLedgerStitch[1] = rt::surface_create(2, 2);
  // A copy of the handle lets the check ask about the surface itself, whatever the field holds
  // after the commit.
  const rt::Surface legend = c().exports[0].surfDmcLedgerStitch[1];
  open_stash(true);
  show_message_box_continue_okay(c());
  EXPECT_EQ(c().colorPicker.myStashVersion, 1);
  EXPECT_FALSE(rt::surface_exists(legend));
  SettingsState s;
  rt::DsMap read = rt::ds_map_create();
  load_settings(s, read);
  EXPECT_EQ(rt::as_number(rt::ds_map_find_value(read, "310")), 2);
  rt::ds_map_destroy(read);
}

// Edits live in the working map and go with the dialog. The first pass cancels the stash in its
// grid layout; the second opens it from the picker, goes back to the picker and cancels there.
// Either way the saved stash, its version and the disk stay untouched.
TEST_F(StoreTest, CancelAndReturnToThePickerDropTheEdits) {
  own({"310"}, 2);
  for (bool viaPicker : {false, true}) {
    SCOPED_TRACE(viaPicker);
    c().colorPicker.colorPickerUseMyStash = true;
    open_stash(!viaPicker, viaPicker);
    my_stash_add_thread(c().catalogue);
    show_message_box_my_stash_remove_all();
    if (viaPicker) {
      message_box_destroy(c().ui);
      // The drawing source brings up the picker although the use-my-stash flag is on; another
      // source could open the stash again.
      open_colour_picker(c().colorPicker, c().ui, tab().imageToggleColorPickerDMC, 0, kColourSourceDrawing);
    }
    show_message_box_cancel(c());
    EXPECT_EQ(rt::ds_map_size(saved()), 1);
    EXPECT_EQ(c().colorPicker.myStashVersion, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/" + kSettingsFile));
  }
}

// A key unknown to the catalogue has no row in the list, yet it counts in the totals and survives
// Okay. Here 5 + 2 gives 7 skeins over 2 colors, with 310 the one row listed.
TEST_F(StoreTest, TotalsCountEveryKeyButListOnlyCatalogueThreads) {
  o_messageBox* d = open_stash(true);
  EXPECT_TRUE(drew_text("Skeins (0)"));
  EXPECT_TRUE(drew_text("0/482 colors"));
  // Written straight into the map, because a name outside the catalogue has no cell to select.
  rt::ds_map_set(working(d), "NOPE", 5);
  rt::ds_map_set(working(d), "310", 2);
  frames(1);
  EXPECT_TRUE(drew_text("Skeins (7)"));
  EXPECT_TRUE(drew_text("2/482 colors"));
  EXPECT_EQ(listed(d), std::vector<std::string>{"310"});
  show_message_box_continue_okay(c());
  EXPECT_EQ(rt::as_number(rt::ds_map_find_value(saved(), "NOPE")), 5);
}

// A failed write does not roll back the commit: the saved map has the new thread and the version
// has gone up, and the toast tells the user that the file was not written.
TEST_F(StoreTest, FailedSaveKeepsTheCommitAndSaysSo) {
  // A folder where the settings file goes: the write cannot replace it.
  std::filesystem::create_directories(dir.path() + "/" + kSettingsFile + "/x");
  own({"310"}, 2);
  o_messageBox* d = open_stash(true);
  rt::ds_map_set(working(d), "321", 4);
  show_message_box_continue_okay(c());
  EXPECT_EQ(rt::as_number(rt::ds_map_find_value(saved(), "321")), 4);
  EXPECT_EQ(c().colorPicker.myStashVersion, 1);
  EXPECT_EQ(c().ui.toastMessage, "My Stash could not be saved to the settings file");
}

}  // namespace
}  // namespace tavrin
