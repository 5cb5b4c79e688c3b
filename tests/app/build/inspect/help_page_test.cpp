// The build tab's help page: its texts, close button, terms and
// release-notes buttons.
#include "build/tab/help_page.hpp"
#include "dialogs/catalogue.hpp"
#include "inspect_fixture.hpp"
#include "ui/ui_state.hpp"

namespace {

using namespace buildtest;

// Shows the left pane as well as the information page, so that a test can see both go when a
// dialog opens. The small chart is needed because each frame's input snapshot reads the tab's
// size.
class HelpPage : public InspectTest {
 protected:
  void SetUp() override {
    InspectTest::SetUp();
    rt::view_set_visible(tavrin::kViewInfoPage, true);
    rt::view_set_visible(tavrin::kViewLeftPane, true);
    install(Chart(4, 4));
  }
  // The pill labelled `label`: the recorded text's place.
  static std::pair<double, double> text_at(const std::string& label) {
    // Takes the first recorded call whose text equals the label exactly, so a frame must have
    // drawn the page first. The (-1, -1) for no match is why callers assert x >= 0 before pointing
    // there.
    for (const auto& d : rt::gfx::recorder_calls())
      if (d.text == label && d.args.size() >= 2) return {d.args[0], d.args[1]};
    return {-1, -1};
  }
  bool page_open() { return rt::view_get_visible(tavrin::kViewInfoPage); }
};

TEST(BuildHelpTexts, AreTheDocumentedTexts) {
  const std::string help = tavrin::kBuildHelpText;
  EXPECT_TRUE(help.starts_with("The [Build] tab is designed to help you BUILD your cross stitch pattern.##It"));
  EXPECT_NE(help.find("#- Mouse Left:#    Pencil: Add / remove stitches#    Search: Search for stitches#"),
            std::string::npos);
  EXPECT_NE(help.find("#- D: Toggle pencild#"), std::string::npos);
  EXPECT_TRUE(help.ends_with("#- G: Toggle grid#- R: Remove all stitches in a block#- V: Change view"));
  // Counts the raw text, where each line break is still a single '#'. Any edit that changes the
  // length must change this number too.
  EXPECT_EQ(help.size(), 1131u);
  // The terms: five paragraphs indented by 28, 32, 51, 20 and 40 spaces.
  const std::string terms = tavrin::kCaptureTermsText;
  std::vector<std::size_t> indents;
  // Stepping by two makes a run of four '#' count as two breaks. Only breaks followed by spaces
  // are recorded, so unindented paragraphs and the closing run of '#' add nothing.
  for (std::size_t at = terms.find("##"); at != std::string::npos; at = terms.find("##", at + 2)) {
    std::size_t n = 0;
    while (at + 2 + n < terms.size() && terms[at + 2 + n] == ' ') ++n;
    if (n > 0) indents.push_back(n);
  }
  EXPECT_EQ(indents, (std::vector<std::size_t>{28, 32, 51, 20, 40}));
  EXPECT_TRUE(terms.ends_with("Tavrin grants no rights in third-party work.#####"));
  EXPECT_EQ(terms.size(), 1497u);
}

TEST_F(HelpPage, TermsButtonWaitsForAcceptance) {
  // This frame is drawn only to learn where the button stands; the clicks below rely on that
  // place.
  frame(tavrin::kViewInfoPage);
  const auto [x, y] = text_at("ToS to Capture");
  ASSERT_GE(x, 0);
  move(x + 5, y + 5);
  click(1, tavrin::kViewInfoPage);
  EXPECT_EQ(dialogs(), 0);
  EXPECT_TRUE(page_open());

  // The pointer stays put and only the setting changes, so the different outcome of the same click
  // comes from the acceptance alone.
  control.settings.settingsTosCaptureSignedUtc = "2026-01-01T00:00:00Z";
  click(1, tavrin::kViewInfoPage);
  EXPECT_EQ(dialog_kind(), tavrin::messageBoxCaptureTerms);
  EXPECT_FALSE(page_open());
  EXPECT_FALSE(rt::view_get_visible(tavrin::kViewLeftPane));
}

TEST_F(HelpPage, ReleaseNotesAndClose) {
  frame(tavrin::kViewInfoPage);
  const auto [x, y] = text_at("Release Notes");
  ASSERT_GE(x, 0);
  move(x + 5, y + 5);
  // Over the button but outside the work-area region: nothing.
  tavrin::program().cursorInWindow = 2;
  click(1, tavrin::kViewInfoPage);
  EXPECT_TRUE(page_open());
  tavrin::program().cursorInWindow = 1;
  click(1, tavrin::kViewInfoPage);
  EXPECT_TRUE(control.settings.settingsDisplayReleaseNotes);
  EXPECT_FALSE(page_open());

  // The close button answers its release wherever the pointer region is.
  rt::view_set_visible(tavrin::kViewInfoPage, true);
  // Region 0 is neither the work area (1) nor the left pane (2).
  tavrin::program().cursorInWindow = 0;
  move(1400 - 5, 124 + 5);
  // Press and release run as separate frames to show that the press alone leaves the page open.
  press(1, tavrin::kViewInfoPage);
  EXPECT_TRUE(page_open());
  release(1, tavrin::kViewInfoPage);
  EXPECT_FALSE(page_open());
}

TEST_F(HelpPage, ContactLinesFollowThePaneEdgesAndTheSettings) {
  control.settings.settingsShopLabel = "Threads:";
  control.settings.settingsSupportAddress = "help@example.org";
  frame(tavrin::kViewInfoPage);
  // The page draws the text with '#' already turned into line breaks, so the label searched for
  // needs the same conversion. Its place carries no 124 offset, unlike the contact lines below.
  const auto [hx, hy] = text_at(rt::string_hash_to_newline(tavrin::kBuildHelpText));
  EXPECT_EQ(hx, 10);
  EXPECT_EQ(hy, 10);
  const auto [lx, ly] = text_at("Threads:");
  EXPECT_EQ(lx, 10);
  // The pane starts at 124 and is 900 high, so its bottom is 1024 and the line sits at 999.
  EXPECT_EQ(ly, 124 + 900 - 25);
  const auto [sx, sy] = text_at("Email any bugs, comments or questions to help@example.org");
  EXPECT_EQ(sx, 1400 - 10);
  EXPECT_EQ(sy, 124 + 900 - 25);
}

}  // namespace
