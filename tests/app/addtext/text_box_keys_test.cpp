// The text box's keyboard phase: typing, line breaks, deletion with repeat,
// cut, copy, paste, select all and the caret keys, and what a paste or a
// typed text may bring in.
#include "add_text_fixture.hpp"
#include "addtext/text_box.hpp"
#include "rt/window.hpp"

namespace tavrin::test {
namespace {

constexpr int kBack = 8, kDel = 46, kLeft = 37, kRight = 39, kHome = 36, kEnd = 35, kEnter = 13;
constexpr int kShift = 16, kCtrl = 17, kA = 65, kC = 67, kV = 86, kX = 88, kUp = 38, kDown = 40;

class TextBoxKeysTest : public AddTextTest {
 protected:
  TextBoxKeysTest() { gameData = false; }
  // The box runs once per frame with both pointer flags false, so only the keyboard can change its
  // state. Each call's return value is appended to results.
  void SetUp() override {
    AddTextTest::SetUp();
    run([this] {
      results.push_back(
          show_message_box_add_text_text_box(c().addText, dlg(), 100, 100, 230, 74, false, false));
    });
  }
  // Key states live in the headless runtime and not in the fixture, so a key left down by an early
  // exit would act in the next test.
  void TearDown() override {
    for (int k : {kBack, kDel, kLeft, kRight, kHome, kEnd, kEnter, kShift, kCtrl, kA, kC, kV, kX, kUp, kDown})
      rt::headless::key_up(k);
    AddTextTest::TearDown();
  }
  // An equal anchor and caret mean no selection. The timers are cleared so that a repeat wait from
  // the previous case cannot make a key fire or stay silent in this one.
  void start(const std::string& text, double anchor, double caret) {
    s().addTextString = text;
    dlg().addTextAnchor = anchor;
    dlg().addTextCaret = caret;
    dlg().addTextKeyTimer = {};
  }
  // The keys held down together for one frame (with the typed text), then
  // let go; the box's result of that frame.
  bool press(const std::vector<int>& keys, const std::string& typed = "") {
    for (int k : keys) rt::headless::key_down(k);
    if (!typed.empty()) rt::headless::type_text(typed);
    // Emptied just before the frame, so front() is the result of the frame in which the keys went
    // down.
    results.clear();
    frames();
    const bool r = !results.empty() && results.front();
    for (int k : keys) rt::headless::key_up(k);
    // A frame with the keys up, without which the next press of the same key would count as being
    // held on.
    frames();
    return r;
  }
  std::vector<bool> results;
};

// A start state, the input and the expected end state. The cases fill it by position, so a new
// field must be added to each of them.
struct KeyCase {
  const char* what;
  std::string text;
  double anchor, caret;
  std::string clipboard;
  std::vector<std::vector<int>> presses;  // one frame each
  std::string typed;                       // with the first press
  std::string text2;
  double anchor2, caret2;
  bool edited;  // the result of the first press
  std::string clipboard2;
};

TEST_F(TextBoxKeysTest, KeysEditMoveAndSelect) {
  // These two texts sit just under and at the limit of 300 characters that the paste cases test.
  const std::string t298(298, 'q'), t300(300, 'q');
  // Some cases fix an order within one frame: select all comes before paste, so "new" replaces
  // "old", and typed text goes in before the line break, giving "ab\n". A selection is removed
  // before a paste is measured: 300 less 5 leaves room for five of seven characters. A paste into
  // a full text still returns true although nothing changes. Left and Right with a selection
  // collapse it to its start or end and do not step further.
  const KeyCase cases[] = {
      {"empty: typed", "", 0, 0, "", {{}}, "x", "x", 1, 1, true, ""},
      {"empty: Backspace", "", 0, 0, "", {{kBack}}, "", "", 0, 0, false, ""},
      {"empty: Delete", "", 0, 0, "", {{kDel}}, "", "", 0, 0, false, ""},
      {"empty: Ctrl+A", "", 0, 0, "", {{kCtrl, kA}}, "", "", 0, 0, false, ""},
      {"empty: Ctrl+C", "", 0, 0, "keep", {{kCtrl, kC}}, "", "", 0, 0, false, "keep"},
      {"empty: Ctrl+X", "", 0, 0, "keep", {{kCtrl, kX}}, "", "", 0, 0, false, "keep"},
      {"empty: Left Right Home End", "", 0, 0, "", {{kLeft}, {kRight}, {kHome}, {kEnd}}, "", "", 0, 0, false, ""},
      {"opened: typing replaces", "Text", 0, 4, "", {{}}, "a", "a", 1, 1, true, ""},
      {"opened: Backspace", "Text", 0, 4, "", {{kBack}}, "", "", 0, 0, true, ""},
      {"opened: Left", "Text", 0, 4, "", {{kLeft}}, "", "Text", 0, 0, false, ""},
      {"opened: Right", "Text", 0, 4, "", {{kRight}}, "", "Text", 4, 4, false, ""},
      {"at 0: Backspace", "ab", 0, 0, "", {{kBack}}, "", "ab", 0, 0, false, ""},
      {"at 0: Left, Home", "ab", 0, 0, "", {{kLeft}, {kHome}}, "", "ab", 0, 0, false, ""},
      {"at end: Delete", "ab", 2, 2, "", {{kDel}}, "", "ab", 2, 2, false, ""},
      {"at end: Right, End", "ab", 2, 2, "", {{kRight}, {kEnd}}, "", "ab", 2, 2, false, ""},
      {"bc: Backspace", "abcd", 1, 3, "", {{kBack}}, "", "ad", 1, 1, true, ""},
      {"bc: Delete", "abcd", 1, 3, "", {{kDel}}, "", "ad", 1, 1, true, ""},
      {"bc: Ctrl+X", "abcd", 1, 3, "", {{kCtrl, kX}}, "", "ad", 1, 1, true, "bc"},
      {"bc: Ctrl+C", "abcd", 1, 3, "", {{kCtrl, kC}}, "", "abcd", 1, 3, false, "bc"},
      {"bc: Shift+Left", "abcd", 1, 3, "", {{kShift, kLeft}}, "", "abcd", 1, 2, false, ""},
      {"bc: Left", "abcd", 1, 3, "", {{kLeft}}, "", "abcd", 1, 1, false, ""},
      {"bc: Right", "abcd", 1, 3, "", {{kRight}}, "", "abcd", 3, 3, false, ""},
      {"Shift+Right twice", "abcd", 2, 2, "", {{kShift, kRight}, {kShift, kRight}}, "", "abcd", 2, 4, false, ""},
      {"Shift+Right twice, Right", "abcd", 2, 2, "", {{kShift, kRight}, {kShift, kRight}, {kRight}}, "", "abcd", 4, 4,
       false, ""},
      {"ab|cd at 4: Home", "ab\ncd", 4, 4, "", {{kHome}}, "", "ab\ncd", 3, 3, false, ""},
      {"ab|cd at 4: End", "ab\ncd", 4, 4, "", {{kEnd}}, "", "ab\ncd", 5, 5, false, ""},
      {"ab|cd at 2: End", "ab\ncd", 2, 2, "", {{kEnd}}, "", "ab\ncd", 2, 2, false, ""},
      {"ab|cd at 2: Home", "ab\ncd", 2, 2, "", {{kHome}}, "", "ab\ncd", 0, 0, false, ""},
      {"ab|cd at 3: Home", "ab\ncd", 3, 3, "", {{kHome}}, "", "ab\ncd", 3, 3, false, ""},
      {"ab|cd at 4: Shift+Home", "ab\ncd", 4, 4, "", {{kShift, kHome}}, "", "ab\ncd", 4, 3, false, ""},
      {"paste line ends", "", 0, 0, "x\r\ny\rz", {{kCtrl, kV}}, "", "x\ny\nz", 5, 5, true, "x\r\ny\rz"},
      {"298 + abcde", t298, 298, 298, "abcde", {{kCtrl, kV}}, "", t298 + "ab", 300, 300, true, "abcde"},
      {"300 full", t300, 300, 300, "abcde", {{kCtrl, kV}}, "", t300, 300, 300, true, "abcde"},
      {"300 with 5 selected", t300, 0, 5, "abcdefg", {{kCtrl, kV}}, "", "abcde" + std::string(295, 'q'), 5, 5, true,
       "abcdefg"},
      {"Ctrl+A with Ctrl+V", "old", 1, 1, "new", {{kCtrl, kA, kV}}, "", "new", 3, 3, true, "new"},
      {"Enter with typed text", "", 0, 0, "", {{kEnter}}, "ab", "ab\n", 3, 3, true, ""},
      {"typing with Ctrl", "", 0, 0, "", {{kCtrl}}, "ab", "", 0, 0, false, ""},
      {"Ctrl+Enter", "", 0, 0, "", {{kCtrl, kEnter}}, "", "\n", 1, 1, true, ""},
      {"Up and Down", "ab\ncd", 1, 4, "", {{kUp}, {kDown}}, "", "ab\ncd", 1, 4, false, ""},
  };
  for (const KeyCase& k : cases) {
    SCOPED_TRACE(k.what);
    start(k.text, k.anchor, k.caret);
    // Set in each case, even to an empty string, so the comparison at the end also proves that
    // keys other than copy and cut leave the clipboard alone.
    rt::clipboard_set_text(k.clipboard);
    bool first = false;
    for (size_t i = 0; i < k.presses.size(); ++i) {
      const bool r = press(k.presses[i], i == 0 ? k.typed : "");
      // Only the first press's result is kept; later ones are judged by the text and caret they
      // leave.
      if (i == 0) first = r;
    }
    EXPECT_EQ(s().addTextString, k.text2);
    EXPECT_EQ(dlg().addTextAnchor, k.anchor2);
    EXPECT_EQ(dlg().addTextCaret, k.caret2);
    EXPECT_EQ(first, k.edited);
    EXPECT_EQ(rt::clipboard_get_text(), k.clipboard2);
  }
}

TEST_F(TextBoxKeysTest, ACaretKeyOnAnEmptyTextStillShowsTheCaret) {
  start("", 0, 0);
  // Hidden, with a few counts left, so a caret that is shown afterwards must come from the key and
  // not from the blink running out.
  dlg().boxes.toggleCarrotBlink = false;
  dlg().boxes.carrotBlinkTimer = 3;
  rt::headless::key_down(kEnd);
  frames();
  rt::headless::key_up(kEnd);
  // Shown, and the same call's blink already counted down once.
  EXPECT_TRUE(dlg().boxes.toggleCarrotBlink);
  EXPECT_EQ(dlg().boxes.carrotBlinkTimer, 29);
}

TEST_F(TextBoxKeysTest, HeldBackspaceRepeatsAfter26FramesThenEveryThird) {
  start("abcdefghijklmnopqrstuvwxyz", 10, 10);
  rt::headless::key_down(kBack);
  std::vector<double> carets;
  // Frames 0 to 29 cover the press and the repeats at 26 and 29. The caret goes 10, 9, 8, 7, which
  // removes j, i and h.
  for (int f = 0; f < 30; ++f) {
    frames();
    carets.push_back(dlg().addTextCaret);
  }
  rt::headless::key_up(kBack);
  EXPECT_EQ(carets[0], 9);
  EXPECT_EQ(carets[25], 9);
  EXPECT_EQ(carets[26], 8);
  EXPECT_EQ(carets[28], 8);
  EXPECT_EQ(carets[29], 7);
  EXPECT_EQ(s().addTextString, "abcdefgklmnopqrstuvwxyz");
  // Home held acts once.
  start("ab\ncd", 5, 5);
  rt::headless::key_down(kHome);
  frames(3);
  rt::headless::key_up(kHome);
  EXPECT_EQ(dlg().addTextCaret, 3);
}

TEST_F(TextBoxKeysTest, TextSafety) {
  const std::string fffd = "\xEF\xBF\xBD";
  // Carets are counted in characters, not bytes: the four-byte emoji moves the caret by one.
  // Literals are split after a hex escape where the next letter would otherwise be read as part of
  // it, and the string with the NUL carries its length of 9 because a plain literal would end at
  // the NUL. Each invalid byte in these cases becomes one U+FFFD and counts as one character.
  const struct {
    const char* what;
    std::string typed, clipboard, text;
    double caret;
  } cases[] = {
      {"a-umlaut one character", "\xC3\xA4", "", "\xC3\xA4", 1},
      {"two CJK characters", "\xE6\x97\xA5\xE6\x9C\xAC", "", "\xE6\x97\xA5\xE6\x9C\xAC", 2},
      {"emoji one character", "\xF0\x9F\x98\x80", "", "\xF0\x9F\x98\x80", 1},
      {"pasted NUL, tab, ESC and DEL dropped", "", std::string("a\0b\tc\x1b" "d\x7f" "e", 9), "abcde", 5},
      {"typed tab and DEL dropped", "a\tb\x7f" "c", "", "abc", 3},
      {"invalid clipboard bytes become U+FFFD", "", "a\xFF" "b\xC3", "a" + fffd + "b" + fffd, 4},
      {"invalid typed bytes become U+FFFD", "x\x80", "", "x" + fffd, 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    start("", 0, 0);
    rt::clipboard_set_text(k.clipboard);
    // A case with clipboard text is pasted, any other is typed without a key held, since Ctrl
    // would suppress the typing.
    press(k.clipboard.empty() ? std::vector<int>{} : std::vector<int>{kCtrl, kV}, k.typed);
    EXPECT_EQ(s().addTextString, k.text);
    EXPECT_EQ(dlg().addTextCaret, k.caret);
  }
  // A character past the 300th is refused, however many bytes it takes.
  std::string full;
  // 300 characters but 1200 bytes, so a limit counted in bytes would already have been passed.
  for (int i = 0; i < 300; ++i) full += "\xF0\x9F\x98\x80";
  start(full, 300, 300);
  // The result is true even though the x finds no room; only the unchanged text shows the refusal.
  EXPECT_TRUE(press({}, "x"));
  EXPECT_EQ(s().addTextString, full);
  // Backspace takes a whole character.
  start("a\xF0\x9F\x98\x80", 2, 2);
  press({kBack});
  EXPECT_EQ(s().addTextString, "a");
}

TEST_F(TextBoxKeysTest, AHugePasteIsCutToTheRoomLeft) {
  std::string huge(10 * 1024 * 1024, 'w');
  // The carriage return lands after "ab" and five w, at index 7 of the result, and must arrive
  // there as a newline. The two characters already present leave room for 298.
  huge[5] = '\r';
  rt::clipboard_set_text(huge);
  start("ab", 2, 2);
  EXPECT_TRUE(press({kCtrl, kV}));
  EXPECT_EQ(rt::string_length(s().addTextString), 300);
  EXPECT_EQ(s().addTextString.substr(0, 9), "abwwwww\nw");
}

TEST(AddTextPasteFilter, KeepsAtMostTheCharactersAsked) {
  // A carriage return with a newline after it is one break, while the reverse order is two.
  // Dropped control characters do not use up the allowance: keeping 1 of "\x01\x02abc" still gives
  // "a". The allowance counts characters, so keeping 1 of two umlauts returns both bytes of the
  // first.
  const struct {
    std::string in;
    int64_t keep;
    std::string out;
  } cases[] = {
      {"a\r\nb", 10, "a\nb"},  {"a\r\rb", 10, "a\n\nb"}, {"a\n\rb", 10, "a\n\nb"}, {"abc", 2, "ab"},
      {"\x01\x02" "abc", 1, "a"}, {"\xC3\xA4\xC3\xB6", 1, "\xC3\xA4"}, {"abc", 0, ""},
  };
  for (const auto& k : cases) EXPECT_EQ(add_text_pasted(k.in, k.keep), k.out) << k.in;
}

}  // namespace
}  // namespace tavrin::test
