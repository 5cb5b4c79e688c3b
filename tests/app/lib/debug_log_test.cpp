/*
 * Checks three kinds of diagnostic output: numbered blocks of values, a one-line summary of a
 * capture tab's yellow mask, and a checkpoint file. The first two are caught line by line by a
 * DebugCapture that must exist before the calls, and the third is read back from a temporary save
 * folder. The block counter lives in the controller's lib state, so a new controller starts again
 * at block 0.
 */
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
  // The block header, with its leading line break, arrives as one captured entry. Fractions get
  // two decimals and whole numbers none. A call without values still prints its header and uses up
  // a number.
  const std::vector<std::string> expected = {
      "\n--- 0.) ---", "UPDATE", "Checking #1", "2.50", "3", "\n--- 1.) ---", "\n--- 2.) ---", "SAFE MODE", "undefined", "true"};
  EXPECT_EQ(out.lines, expected);
  // The counter holds the number of the last block, not the count of blocks: three blocks leave 2,
  // and a fresh controller has -1.
  EXPECT_EQ(control.lib.debugVal, 2);
}

TEST(YellowState, SummarisesTheMaskOfTheActiveTab) {
  DebugCapture out;
  Controller control;
  control.projectState.tabIndex = 2;
  CaptureTab& tab = control.capture[2];
  // At 4 bytes a pixel, 10 bytes hold pixels 0 and 1 plus 2 spare bytes. Byte 3 belongs to pixel 0
  // and is counted; byte 9 is in the spare part, so the count stays 1.
  tab.buffImageCaptureYellowOverlayStitch = rt::buffer_create(10, rt::buffer_fixed, 1);  // two whole pixels
  rt::buffer_poke(tab.buffImageCaptureYellowOverlayStitch, 3, rt::buffer_u8, 255);
  rt::buffer_poke(tab.buffImageCaptureYellowOverlayStitch, 9, rt::buffer_u8, 255);  // beyond the last whole pixel
  tab.mapImageCaptureCurrentBuffs = std::make_unique<CaptureCurrentBuffers>();
  tab.mapImageCaptureCurrentBuffs->buffs[kCaptureSlotYellowOverlay] = rt::Buffer(17);
  tab.mapImageCaptureCurrentBuffs->live[kCaptureSlotYellowOverlay] = true;  // not the cache's to free
  tab.listImageCaptureCompressedUndoRedo.resize(3);
  tab.imageCaptureUndoRedoIndex = 1;

  debug_yellow_state(control.capture[control.projectState.tabIndex], "after fill");
  // Kept as text now because the same id is expected in the last line too, after the mask has been
  // deleted.
  std::string mask_id = rt::string(tab.buffImageCaptureYellowOverlayStitch.get().id);
  ASSERT_EQ(out.lines.size(), 1u);
  EXPECT_EQ(out.lines[0], "after fill | yellow px=1 | working id=" + mask_id + " | cache yellow id=17 | undo idx=1 / size=3");

  // An empty slot and, further down, a missing cache both print -1.
  tab.mapImageCaptureCurrentBuffs->buffs[kCaptureSlotYellowOverlay] = rt::Buffer::none();
  debug_yellow_state(control.capture[control.projectState.tabIndex], "no entry");
  EXPECT_EQ(out.lines[1], "no entry | yellow px=1 | working id=" + mask_id + " | cache yellow id=-1 | undo idx=1 / size=3");

  rt::buffer_delete(tab.buffImageCaptureYellowOverlayStitch);
  tab.mapImageCaptureCurrentBuffs.reset();
  tab.listImageCaptureCompressedUndoRedo.clear();
  // A deleted mask gives a pixel count of -1, which tells it apart from an existing mask with no
  // yellow. The undo index is printed as stored, even when the list is empty.
  debug_yellow_state(control.capture[control.projectState.tabIndex], "gone");
  EXPECT_EQ(out.lines[2], "gone | yellow px=-1 | working id=" + mask_id + " | cache yellow id=-1 | undo idx=1 / size=0");
  EXPECT_EQ(control.lib.debugVal, -1);  // no numbered block
}

TEST(CheckpointLog, AppendsLfEndedLinesAndSkipsAMissingFolder) {
  TempSaveArea save;
  // The log does not create its folder: without "Debugger" the call does nothing and must not
  // fail. Creating the folder is what turns the logging on.
  checkpoint_log("no folder yet");
  EXPECT_FALSE(std::filesystem::exists(save / "Debugger/import_checkpoints.txt"));
  std::filesystem::create_directories(save / "Debugger");
  TempSaveArea::write(save / "Debugger/import_checkpoints.txt", "earlier run\n");
  checkpoint_log("decoded page 1");
  checkpoint_log("grid found");
  EXPECT_EQ(TempSaveArea::read(save / "Debugger/import_checkpoints.txt"), "earlier run\ndecoded page 1\ngrid found\n");
}
