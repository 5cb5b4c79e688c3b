#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/controller.hpp"
#include "lib/debug_log.hpp"
#include "lib_test_support.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"

using namespace tavrin;

TEST(DebugBlocks, NumberedFromZeroWithOneLinePerValue) {
  DebugCapture out;
  Controller control;
  debug(control.lib, {"UPDATE", "Checking #1", 2.5, 3});
  debug(control.lib);
  debug(control.lib, {"SAFE MODE", rt::undefined, true});
  const std::vector<std::string> expected = {
      "\n--- 0.) ---", "UPDATE", "Checking #1", "2.50", "3", "\n--- 1.) ---", "\n--- 2.) ---", "SAFE MODE", "undefined", "true"};
  EXPECT_EQ(out.lines, expected);
  EXPECT_EQ(control.lib.debugVal, 2);
}

TEST(YellowState, SummarisesTheMaskOfTheActiveTab) {
  DebugCapture out;
  Controller control;
  control.projectState.tabIndex = 2;
  CaptureTab& tab = control.capture[2];
  tab.buffImageCaptureYellowOverlayStitch = rt::buffer_create(10, rt::buffer_fixed, 1);  // two whole pixels
  rt::buffer_poke(tab.buffImageCaptureYellowOverlayStitch, 3, rt::buffer_u8, 255);
  rt::buffer_poke(tab.buffImageCaptureYellowOverlayStitch, 9, rt::buffer_u8, 255);  // beyond the last whole pixel
  tab.mapImageCaptureCurrentBuffs = rt::ds_map_create();
  rt::ds_map_set(tab.mapImageCaptureCurrentBuffs, "yellow_overlay_buff", 17);
  tab.listImageCaptureCompressedUndoRedo = rt::ds_list_create();
  rt::ds_list_add(tab.listImageCaptureCompressedUndoRedo, 1, 2, 3);
  tab.imageCaptureUndoRedoIndex = 1;

  debug_yellow_state(control.capture[control.projectState.tabIndex], "after fill");
  std::string mask_id = rt::string(tab.buffImageCaptureYellowOverlayStitch.get().id);
  ASSERT_EQ(out.lines.size(), 1u);
  EXPECT_EQ(out.lines[0], "after fill | yellow px=1 | working id=" + mask_id + " | cache yellow id=17 | undo idx=1 / size=3");

  rt::ds_map_delete(tab.mapImageCaptureCurrentBuffs, "yellow_overlay_buff");
  debug_yellow_state(control.capture[control.projectState.tabIndex], "no entry");
  EXPECT_EQ(out.lines[1], "no entry | yellow px=1 | working id=" + mask_id + " | cache yellow id=undefined | undo idx=1 / size=3");

  rt::buffer_delete(tab.buffImageCaptureYellowOverlayStitch);
  rt::ds_map_destroy(tab.mapImageCaptureCurrentBuffs);
  debug_yellow_state(control.capture[control.projectState.tabIndex], "gone");
  EXPECT_EQ(out.lines[2], "gone | yellow px=-1 | working id=" + mask_id + " | cache yellow id=-1 | undo idx=1 / size=3");
  rt::ds_list_destroy(tab.listImageCaptureCompressedUndoRedo);
  EXPECT_EQ(control.lib.debugVal, -1);  // no numbered block
}

TEST(CheckpointLog, AppendsLfEndedLinesAndSkipsAMissingFolder) {
  TempSaveArea save;
  checkpoint_log("no folder yet");
  EXPECT_FALSE(std::filesystem::exists(save / "Debugger/import_checkpoints.txt"));
  std::filesystem::create_directories(save / "Debugger");
  TempSaveArea::write(save / "Debugger/import_checkpoints.txt", "earlier run\n");
  checkpoint_log("decoded page 1");
  checkpoint_log("grid found");
  EXPECT_EQ(TempSaveArea::read(save / "Debugger/import_checkpoints.txt"), "earlier run\ndecoded page 1\ngrid found\n");
}
