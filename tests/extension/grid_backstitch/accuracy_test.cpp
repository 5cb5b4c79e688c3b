// Back-stitch recovery on a small slice of the back-stitch corpus: fails when
// recall, precision or colour agreement drop below the figures recorded in
// tests/data/backstitch_accuracy_floor.txt.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "../../../tools/grid-accuracy/backstitch_runner.hpp"
#include "extension/grid/fixtures.hpp"

namespace tavrin::test {
namespace {

// Reads whitespace-separated key and value pairs; a token starting with '#' drops the rest of its
// line. A file that cannot be opened gives an empty map, and a value that is not a number ends the
// reading with the earlier pairs kept.
std::map<std::string, double> recorded_floor() {
  std::ifstream in(std::string(TAVRIN_TEST_DATA_DIR) + "/backstitch_accuracy_floor.txt");
  std::map<std::string, double> out;
  std::string key;
  double value = 0;
  while (in >> key) {
    if (key[0] == '#') {
      std::getline(in, key);
      continue;
    }
    if (in >> value) out[key] = value;
  }
  return out;
}

TEST_F(GridTest, BackStitchAccuracyOnASmallSlice) {
  ext::SetProcessorCountForTesting(4, true);
  const auto floor = recorded_floor();
  // Has to come before the at() calls below, which throw on a missing key; this way an absent or
  // incomplete file ends as a plain test failure.
  ASSERT_TRUE(floor.count("recall") && floor.count("precision") && floor.count("colour"));
  gridaccuracy::EdgeTally tally;
  for (const char* style : gridcorpus::kMaskStyles)
    for (const char* spoiler : {"clean", "jpeg"}) {
      const gridcorpus::BackStitchCase c = gridcorpus::make_backstitch_case(style, spoiler, 1, 240);
      // The tally pools all styles and spoilers, so the floors hold for the sum and not for each
      // case.
      tally.add(gridaccuracy::score_backstitch(c).all);
    }
  std::printf("%s\n%s\n", gridaccuracy::edge_head(), gridaccuracy::edge_row("small", 8, tally).c_str());
  EXPECT_GE(tally.recall(), floor.at("recall"));
  EXPECT_GE(tally.precision(), floor.at("precision"));
  EXPECT_GE(tally.colour(), floor.at("colour"));
}

}  // namespace
}  // namespace tavrin::test
