// The keyboard shortcuts: the chain's rows, the R timer, the CTRL group and
// undo gated on the toolbar's buttons.
#include "image/tools.hpp"
#include "rt/instance.hpp"
#include "lib/views.hpp"
#include "tab_fixture.hpp"
#include "ui/button.hpp"

using namespace tavrin;

namespace {
constexpr int kCtrl = 17, kShift = 16, kBackspace = 8;
}

class KeysTest : public TabTest {
 protected:
  void SetUp() override {
    TabTest::SetUp();
    make_tab(12, 8, 2);
    move(1100, 600);  // over the work area, off the chart and the toolbar
  }
  // Keys held together for a frame, then let go.
  void chord(std::initializer_list<int> keys) {
    for (int k : keys) rt::headless::key_down(k);
    frame();
    for (int k : keys) rt::headless::key_up(k);
    frame();
  }
  o_button* button(ButtonId id, double alpha) {
    o_button* b = instance_create<o_button>(-500, -500);
    b->ID = id_value(id);
    b->imageAlpha = alpha;
    b->visible = false;  // its router does not run: the test sets its look
    return b;
  }
};

TEST_F(KeysTest, ToolKeysWithAndWithoutAPanel) {
  struct Row {
    char key;
    int tool;
  } rows[] = {{'A', kToolReplaceColour}, {'E', kToolEraser}, {'F', kToolFill},     {'G', kToolGrab},
              {'I', kToolDeconfetti},    {'L', kToolLine},   {'S', kToolSelect},   {'U', kToolCircle},
              {'W', kToolMagicWand},     {'Y', kToolRectangle}, {'D', kToolPencil}};
  for (const Row& r : rows) {
    tap(r.key);
    EXPECT_EQ(tab().imageToolTypeIndex, r.tool) << r.key;
  }
  tab().imageToggleCrop = true;
  tap('E');
  EXPECT_EQ(tab().imageToolTypeIndex, kToolPencil);
}

TEST_F(KeysTest, HoldingRPicksTheMagnifierAtThirtyFramesATapTheDropper) {
  rt::headless::key_down('R');
  frames(29);
  EXPECT_EQ(tab().imageToolTypeIndex, kToolPencil);
  rt::headless::key_up('R');
  frame();
  EXPECT_EQ(tab().imageToolTypeIndex, kToolDropper);
  EXPECT_EQ(tab().imageToggleToolTimer, 30);

  tap('D');
  rt::headless::key_down('R');
  frames(30);
  EXPECT_EQ(tab().imageToolTypeIndex, kToolMagnifier);
  rt::headless::key_up('R');
  frame();
  EXPECT_EQ(tab().imageToolTypeIndex, kToolMagnifier);
}

TEST_F(KeysTest, BackspaceEndsTheChainBeforeAToolKey) {
  tab().imageToolTypeIndex = kToolGrab;
  rt::headless::key_down('D');
  frame();
  rt::headless::key_up('D');
  rt::headless::key_down(kBackspace);
  frame();
  EXPECT_EQ(tab().imageToolTypeIndex, kToolGrab);
}

TEST_F(KeysTest, CtrlTakesTheChainSoCtrlYPicksNothing) {
  rt::headless::key_down(kCtrl);
  rt::headless::key_down('Y');
  frame();
  rt::headless::key_up('Y');
  frame();
  rt::headless::key_up(kCtrl);
  frame();
  EXPECT_EQ(tab().imageToolTypeIndex, kToolPencil);
}

TEST_F(KeysTest, UndoAndRedoOnlyWhileTheirButtonsShowEnabled) {
  tab().surfImageMainStitch = filled(12, 8, rgba(1, 2, 3));
  image_add_buffer_to_undo_redo_list(control.image[control.projectState.tabIndex]);
  ASSERT_EQ(tab().imageUndoRedoIndex, 1);
  chord({kCtrl, 'Z'});
  EXPECT_EQ(tab().imageUndoRedoIndex, 1) << "no Undo button";
  o_button* undo = button(ButtonId::Undo, 0.25);
  chord({kCtrl, 'Z'});
  EXPECT_EQ(tab().imageUndoRedoIndex, 1) << "Undo dimmed";
  undo->imageAlpha = 1;
  chord({kCtrl, 'Z'});
  EXPECT_EQ(tab().imageUndoRedoIndex, 0);
  chord({kCtrl, kShift, 'Z'});
  EXPECT_EQ(tab().imageUndoRedoIndex, 0) << "no Redo button";
  button(ButtonId::Redo, 1);
  // With a panel open CTRL+Z still acts.
  tab().imageToggleCrop = true;
  chord({kCtrl, kShift, 'Z'});
  EXPECT_EQ(tab().imageUndoRedoIndex, 1);
}
