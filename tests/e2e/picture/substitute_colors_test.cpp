// Edit Colors with "Substitute Colors" through the real program: each thread
// of the picture near a thread of My Stash becomes that stash thread when the
// option is ticked and Apply clicked; a thread with no stash thread within
// the tolerance (10, CIEDE2000) keeps its own thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "e2e/picture/pictures.hpp"
#include "e2e/picture/steps.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

// The Edit Colors panel's "Substitute Colors" box (1280 x 720 window).
constexpr Point kSubstituteColors{1140, 211};

std::string base64(const std::string& in) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t v = uint32_t{static_cast<uint8_t>(in[i])} << 16;
    if (i + 1 < in.size()) v |= uint32_t{static_cast<uint8_t>(in[i + 1])} << 8;
    if (i + 2 < in.size()) v |= static_cast<uint8_t>(in[i + 2]);
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    out += i + 1 < in.size() ? kDigits[v >> 6 & 63] : '=';
    out += i + 2 < in.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

// A picture thread, the stash thread a few CIEDE2000 units from it, and
// their catalogue colours (0xRRGGBB).
struct Pair {
  const char* stash;
  uint32_t picture, owned;
};
constexpr Pair kPairs[] = {
    {"844", 0x424242, 0x484848},  {"3809", 0x347F8C, 0x3F7C85}, {"326", 0xB32F48, 0xB33B4B},
    {"793", 0x7880A4, 0x707DA2},  {"917", 0x9C2462, 0x9B1359},  {"597", 0x64ABBA, 0x5BA3B3},
    {"815", 0x7B001B, 0x87071F},  {"796", 0x13477D, 0x11416D},  {"906", 0x7BB547, 0x7FB335},
};

// DMC 726, far from every stash thread.
constexpr uint32_t kYellow = 0xFDD755;

// The save area with My Stash holding the nine stash threads, as the
// program's settings file stores it.
void seed_stash(const std::string& area) {
  std::string json = "{\"settingsToggleSaveOnClose\":0,\"settingsMyStash\":{";
  for (const Pair& p : kPairs) json += std::string(json.back() == '{' ? "" : ",") + "\"" + p.stash + "\":1";
  json += "}}";
  std::filesystem::create_directories(std::filesystem::path(area) / "Settings");
  std::ofstream(std::filesystem::path(area) / "Settings" / "settings.bin", std::ios::binary) << base64(json) << '\0';
}

// Bands of the nine picture threads over a yellow bottom row.
Picture ten_threads() {
  Picture p{90, 70, std::vector<uint8_t>(90 * 70 * 3)};
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) p.set(x, y, y < 60 ? kPairs[(y / 20) * 3 + x / 30].picture : kYellow);
  return p;
}

TEST(SubstituteColors, ApplyGivesTheStashThreads) {
  TempDir dir;
  const std::string png = dir.file("ten.png"), area = dir.file("area");
  ASSERT_TRUE(ten_threads().write_png(png));
  seed_stash(area);
  Session s(area);
  ProgramDriver& p = s.driver();
  const std::string project = s.project_path("Edit", "ten");
  ASSERT_TRUE(s.open(png, project)) << p.stderr_text();

  s.click(at::kEditColors, 40);
  s.click(kSubstituteColors, 40);
  s.click(at::kEditColorsApply, 30);
  std::set<uint32_t> owned{kYellow};
  for (const Pair& pair : kPairs) owned.insert(pair.owned);
  EXPECT_EQ(stitch_colours(s.save(project).chunk("MAIN")), owned);
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace tavrin::test
