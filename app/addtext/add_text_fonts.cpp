// The font catalogue of the Add Text dialog: display names in list order,
// each file name the name without spaces and with the face's suffix.
#include <array>
#include <cmath>

#include "addtext/add_text_fonts.hpp"
#include "rt/files.hpp"

namespace tavrin {

namespace {

// A row's position is its index in AddTextState, and position 0 is the one add_text_set_fonts
// leaves without a file, so order matters. The size must match the names: one too many does not
// compile, one too few leaves a null pointer at the end.
constexpr std::array<const char*, 51> kTrueTypeNames = {
    "Stitch Block 5x7", "Silkscreen",        "Press Start 2P",     "Pixelify Sans", "Tiny5",
    "Jersey 10",        "Micro 5",           "VT323",              "Nunito",        "Montserrat",
    "Poppins",          "Oswald",            "Bebas Neue",         "Anton",         "Archivo Black",
    "Fredoka",          "Raleway",           "Quicksand",          "Playfair Display", "Merriweather",
    "Lora",             "Libre Baskerville", "Abril Fatface",      "Cinzel",        "Alfa Slab One",
    "Roboto Slab",      "Pacifico",          "Lobster",            "Dancing Script", "Kaushan Script",
    "Satisfy",          "Courgette",         "Cookie",             "Caveat",        "Great Vibes",
    "Sacramento",       "Parisienne",        "Allura",             "Righteous",     "Bungee",
    "Luckiest Guy",     "Chewy",             "Bangers",            "Shrikhand",     "Ultra",
    "Sigmar One",       "Rubik Mono One",    "Rye",                "UnifrakturMaguntia", "Pirata One",
    "Grenze Gotisch"};

constexpr std::array<const char*, 11> kLineNames = {
    "Hershey Simplex", "Hershey Script",    "EMS Allure",      "EMS Elfin",
    "EMS Felix",       "EMS Nixish",        "EMS Nixish Italic", "EMS Osmotron",
    "EMS Readability", "EMS Readability Italic", "EMS Tech"};

// Spaces go while case and digits stay, so "Press Start 2P" with ".ttf" gives "PressStart2P.ttf".
std::string file_name(const std::string& name, const char* suffix) {
  std::string out;
  for (char ch : name)
    if (ch != ' ') out += ch;
  return out + suffix;
}

// Element i of a catalogue column, or "" for an index that names no row.
const std::string& row_of(const std::vector<std::string>& column, double index) {
  // Static, so that the returned reference outlives the call.
  static const std::string none;
  // Written as a negated comparison so that NaN is refused along with negative values before the
  // cast to size_t.
  if (!(index >= 0) || index >= static_cast<double>(column.size())) return none;
  return column[static_cast<size_t>(std::floor(index))];
}

}  // namespace

// Fills parallel columns, where element i of name, file and face belongs to one row. Calling it
// again would set loaded faces back to kAddTextFontNotLoaded, so it belongs before the list's
// first frame.
void add_text_set_fonts(AddTextState& s) {
  s.addedTextFontName.assign(kTrueTypeNames.size(), "");
  s.addedTextFontFile.assign(kTrueTypeNames.size(), "");
  s.addedTextFontAsset.assign(kTrueTypeNames.size(), rt::Font(kAddTextFontNotLoaded));
  for (size_t i = 0; i < kTrueTypeNames.size(); ++i) {
    s.addedTextFontName[i] = kTrueTypeNames[i];
    // Row 0 is the library's own block face.
    s.addedTextFontFile[i] = i == 0 ? "" : file_name(kTrueTypeNames[i], ".ttf");
  }
  s.addedLineFontName.assign(kLineNames.begin(), kLineNames.end());
  s.addedLineFontFile.clear();
  for (const char* name : kLineNames) s.addedLineFontFile.push_back(file_name(name, ".lines"));
}

// The style stays at 2 when back stitches are switched off, so the flag has to be tested too.
bool add_text_lines_mode(const AddTextState& s) { return s.addTextBackStitch && s.addTextBackStitchMode == 2; }

std::string add_text_selected_font_file(const AddTextState& s) {
  if (add_text_lines_mode(s)) return row_of(s.addedLineFontFile, s.addTextLineFontIndex);
  return row_of(s.addedTextFontFile, s.addTextFontIndex);
}

std::string add_text_font_path(const std::string& file) {
  // Without the test an empty name would give the path of the folder itself. Plain joining needs
  // working_directory to end in a separator.
  return file.empty() ? std::string() : rt::working_directory() + "fonts/" + file;
}

}  // namespace tavrin
