// The search box, its exact search and what may be typed into it; the
// colour name, the read-out, the swatch and the copy icon.
#include "rt/window.hpp"
#include "stash_fixture.hpp"

namespace tavrin {
namespace {

using DetailsTest = StashTest;

// Replaces the search text as typing would.
void type_into(o_messageBox* d, const std::string& text) { d->boxes.windowTextBox[0] = text; }

TEST_F(DetailsTest, SearchMatchesWholeNumbersOnly) {
  own({"3713"});
  o_messageBox* d = open_stash(true);
  EXPECT_EQ(box(0), "BLANC");
  EXPECT_EQ(d->textBoxInvalidIndex, -1);
  EXPECT_NE(text_call("White"), nullptr);
  d->myStashShowOwned = true;
  type_into(d, "37");  // a thread's prefix, and no thread itself
  frames(1);
  EXPECT_EQ(d->myStashSelectedX, -1);
  EXPECT_FALSE(d->myStashSearchMatched);
  frames(1);
  EXPECT_EQ(d->textBoxInvalidIndex, 0);
  type_into(d, "3713");  // owned: selected, centred next frame, toggle to All
  frames(1);
  const auto cell = cell_of("3713");
  EXPECT_EQ(d->myStashSelectedX, cell.first);
  EXPECT_TRUE(d->myStashSearchMatched);
  EXPECT_FALSE(d->myStashShowOwned);
  EXPECT_EQ(d->myStashCenterOnName, "3713");
  frames(1);
  EXPECT_EQ(d->myStashCenterOnName, "");
  EXPECT_EQ(d->textBoxInvalidIndex, -1);
  type_into(d, "321");  // unowned: selected, the list stays
  frames(1);
  EXPECT_TRUE(d->myStashSearchMatched);
  EXPECT_EQ(d->myStashCenterOnName, "");
  type_into(d, "blanc");  // case counts
  frames(2);
  EXPECT_EQ(d->myStashSelectedX, -1);
  type_into(d, "");  // empty: nothing selected, the box white
  frames(2);
  EXPECT_EQ(d->myStashSelectedX, -1);
  EXPECT_EQ(d->textBoxInvalidIndex, -1);
}

TEST_F(DetailsTest, ReadOutOfHueSaturationValue) {
  struct Case {
    uint32_t colour;
    std::array<int, 3> hsv;
  };
  const Case cases[] = {
      {0x0080FF, {21, 255, 255}},   // red 255, green 128
      {0xFFFFFF, {0, 0, 255}},
      {0x000000, {0, 0, 0}},
      {0xFF0000, {170, 255, 255}},  // blue
      {0x808080, {0, 0, 128}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.colour);
    EXPECT_EQ(my_stash_hsv(rt::Colour(k.colour)), k.hsv);
  }
}

TEST_F(DetailsTest, CopyIconCopiesTheHexCodeOnlyWithASelection) {
  o_messageBox* d = open_stash(true);
  const auto black = cell_of("310");
  show_message_box_my_stash_select_cell(c().catalogue, *d, black.first, black.second, true);
  frames(1);
  EXPECT_TRUE(drew_text("$000000"));
  EXPECT_NE(text_call("Black"), nullptr);
  const double ix = d->topLeftX + 870 + 132 - 16, iy = d->bottomRightY - 25 + 3;
  rt::clipboard_set_text("");
  click(ix + 16, iy + 16);  // the far corner still hovers
  EXPECT_EQ(rt::clipboard_get_text(), "$000000");
  EXPECT_EQ(c().ui.toastMessage, "Copied $000000 to clipboard");
  d->myStashSelectedX = d->myStashSelectedY = -1;
  d->boxes.windowTextBox[0] = d->myStashSearchText = "";
  rt::clipboard_set_text("");
  c().ui.toastMessage.clear();
  click(ix + 4, iy + 4);
  EXPECT_EQ(rt::clipboard_get_text(), "");
  EXPECT_EQ(c().ui.toastMessage, "");
  bool dim = false;
  for (const auto& s : calls("draw_sprite_ext"))
    if (s.args[0] == rt::sprite_find(kSpriteCopyIcon).id && s.args.back() == 0.35) dim = true;
  EXPECT_TRUE(dim);
}

TEST_F(DetailsTest, OnlyDigitsAndFiveLettersAreTyped) {
  o_messageBox* d = open_stash(true);
  ASSERT_TRUE(d->boxes.highlighting);  // "BLANC" selected: typing replaces it
  for (int key : {51, 49, 48}) tap(key);  // 3, 1, 0
  EXPECT_EQ(box(0), "310");
  for (int key : {66, 69, 76, 65, 78, 67}) tap(key);  // B, E (refused), L, A, N (full at 5)
  EXPECT_EQ(box(0), "310BL");
  // Text input, a long text and a paste never reach the box.
  d->boxes.windowTextBox[0] = d->myStashSearchText = "";
  frames(1);
  rt::headless::type_text("\xC3\xA4\xF0\x9F\x98\x80");
  frames(1);
  rt::headless::type_text(std::string(300, '7'));
  frames(1);
  rt::clipboard_set_text("310");
  rt::headless::key_down(17);
  tap(86);
  rt::headless::key_up(17);
  frames(1);
  EXPECT_EQ(box(0), "");
}

}  // namespace
}  // namespace tavrin
