// The catalogue's font files in the install folder's fonts/ once the set-up
// (scripts/fetch-fonts, which scripts/test runs first) has filled it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "extension/text/text_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tavrin::test;

// Display names of the TrueType rows 1 to 50 and of the 11 line-font rows.
const char* const kTrueType[] = {
    "Silkscreen", "Press Start 2P", "Pixelify Sans", "Tiny5", "Jersey 10", "Micro 5", "VT323", "Nunito",
    "Montserrat", "Poppins", "Oswald", "Bebas Neue", "Anton", "Archivo Black", "Fredoka", "Raleway", "Quicksand",
    "Playfair Display", "Merriweather", "Lora", "Libre Baskerville", "Abril Fatface", "Cinzel", "Alfa Slab One",
    "Roboto Slab", "Pacifico", "Lobster", "Dancing Script", "Kaushan Script", "Satisfy", "Courgette", "Cookie",
    "Caveat", "Great Vibes", "Sacramento", "Parisienne", "Allura", "Righteous", "Bungee", "Luckiest Guy", "Chewy",
    "Bangers", "Shrikhand", "Ultra", "Sigmar One", "Rubik Mono One", "Rye", "UnifrakturMaguntia", "Pirata One",
    "Grenze Gotisch"};
// A file name is the display name with its blanks dropped, so the spelling must match the
// installed file. A row added here or above also changes the count of 61 (50 + 11) asserted below.
const char* const kLineFonts[] = {"Hershey Simplex", "Hershey Script",  "EMS Allure",     "EMS Elfin",
                                  "EMS Felix",       "EMS Nixish",      "EMS Nixish Italic", "EMS Osmotron",
                                  "EMS Readability", "EMS Readability Italic", "EMS Tech"};

// Edits its own by-value copy, so the tables stay as they are: "Press Start 2P" gives
// "PressStart2P".
std::string without_spaces(std::string s) {
  std::erase(s, ' ');
  return s;
}

TEST(CatalogueFonts, AreInstalledWithLicencesAndRender) {
  // An unset or empty variable falls back to the TAVRIN_BIN_DIR macro; the quoted name is a
  // string, which the preprocessor does not replace.
  const char* bin = std::getenv("TAVRIN_BIN_DIR");
  const fs::path fonts = fs::path(bin && *bin ? bin : TAVRIN_BIN_DIR) / "fonts";
  // The set-up makes fonts/licenses/ even when it can fetch nothing.
  if (!fs::is_directory(fonts / "licenses")) GTEST_SKIP() << "scripts/fetch-fonts has not run for " << fonts;

  std::vector<std::pair<std::string, bool>> files;  // file name, line font
  for (const char* name : kTrueType) files.emplace_back(without_spaces(name) + ".ttf", false);
  for (const char* name : kLineFonts) files.emplace_back(without_spaces(name) + ".lines", true);
  ASSERT_EQ(files.size(), 61u);

  TextSettings settings;
  settings.letterHeight = 9;
  for (const auto& [file, lineFont] : files) {
    const fs::path path = fonts / file;
    // A missing file is recorded and skipped, so one run lists all that are absent.
    if (!fs::is_regular_file(path)) {
      ADD_FAILURE() << "fonts/" << file << " is missing (run scripts/fetch-fonts)";
      continue;
    }
    // stem() drops the extension: Lora.ttf needs licenses/Lora.txt.
    const fs::path licence = fonts / "licenses" / (fs::path(file).stem().string() + ".txt");
    // The existence test has to come first, because file_size throws when the file is absent.
    EXPECT_TRUE(fs::is_regular_file(licence) && fs::file_size(licence) > 0) << "no licence " << licence;
    const TextMask mask = render_text(path.c_str(), "Aa", settings);
    EXPECT_EQ(mask.rc, 1) << file << " does not render";
    // A line font yields strokes and a TrueType font covered stitches, so the two kinds need
    // different proof that something was drawn.
    if (lineFont) EXPECT_FALSE(mask.segments.empty()) << file << " has no strokes";
    else EXPECT_GT(mask.covered_count(), 0) << file << " covers no stitch";
  }
}

}  // namespace
