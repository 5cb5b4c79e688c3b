// The capture flow's accuracy on a small corpus: fails when it drops below
// the figures recorded in tests/data/grid_accuracy_floor.txt.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "../../../tools/grid-accuracy/runner.hpp"
#include "extension/grid/fixtures.hpp"

namespace tavrin::test {
namespace {

// A file that cannot be opened yields an empty map; the test asserts both keys first, so that
// shows as a failed assertion and not as an exception from at().
std::map<std::string, double> recorded_floor() {
  std::ifstream in(std::string(TAVRIN_TEST_DATA_DIR) + "/grid_accuracy_floor.txt");
  std::map<std::string, double> out;
  std::string key;
  double value = 0;
  while (in >> key) {
    // A word starting with # makes the rest of its line a comment; key only serves as scratch
    // space for it.
    if (key[0] == '#') {
      std::getline(in, key);
      continue;
    }
    if (in >> value) out[key] = value;
  }
  return out;
}

TEST_F(GridTest, AccuracyOnTheSmallCorpus) {
  ext::SetProcessorCountForTesting(4, true);
  const auto floor = recorded_floor();
  ASSERT_TRUE(floor.count("counts_exact") && floor.count("cells_agree"));
  gridaccuracy::Tally tally;
  // The recorded floor belongs to this set of categories, seeds 1 to 4 and size 240. Changing any
  // of them changes the pictures measured, so the floor must be recorded again.
  for (const char* category : gridcorpus::kCategories)
    for (unsigned seed = 1; seed <= 4; ++seed) {
      const gridcorpus::CorpusCase c = gridcorpus::make_case(category, seed, 240);
      tally.add(c, gridaccuracy::score_case(c));
    }
  std::printf("%s\n%s\n", gridaccuracy::table_head(), gridaccuracy::table_row("small", tally).c_str());
  EXPECT_GE(tally.count_share(), floor.at("counts_exact"));
  EXPECT_GE(tally.colour_share(), floor.at("cells_agree"));
}

}  // namespace
}  // namespace tavrin::test
