// GenerateCentroids with threads: catalogue matching, the stash standing of
// every entry, substitution within the tolerance and the assignment behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "extension/palette/generate_request.hpp"
#include "pixels/colour_space/colour_space.hpp"
#include "pixels/palette/threads.hpp"

namespace tavrin::test {
namespace {

using ext::DeltaE2000;
using ext::LabFromTable;
using ext::SrgbToLab;

// A small catalogue; 3865 and 3865B share one colour, 797 is stored with a
// fraction that records must carry unchanged.
const std::vector<ThreadRow> kThreads = {
    {"321", ColourOf(199, 43, 59)},       {"3865", ColourOf(249, 247, 241)}, {"310", ColourOf(0, 0, 0)},
    {"797", ColourOf(19, 71, 125) + 0.25}, {"3865B", ColourOf(249, 247, 241)}, {"704", ColourOf(158, 207, 52)},
    {"699", ColourOf(5, 101, 23)},        {"817", ColourOf(187, 5, 31)},
};

// Fixture that puts the eight threads of kThreads into the folder the request reads before each
// test. Tests name threads by their index in that list, so 3 is 797 and 6 is 699; inserting a row
// ahead of them would shift those expectations.
class ThreadMatchingTest : public GenerateCentroidsTest {
 protected:
  void SetUp() override {
    GenerateCentroidsTest::SetUp();
    WriteThreadFiles(dir(), kThreads);
  }
  // One row of 8 pixels per colour (a power of two, so a lone colour's
  // cluster mean is exactly its table Lab).
  static Picture Rows(const std::vector<Rgba>& colours) {
    Picture p(8, static_cast<int32_t>(colours.size()));
    // Pixels are numbered row by row with 8 to a row, so colour r fills indices r * 8 to r * 8 +
    // 7. Tests that look at a recoloured pixel rely on this numbering.
    for (std::size_t r = 0; r < colours.size(); ++r)
      for (int x = 0; x < 8; ++x) p.set(static_cast<int>(r * 8 + x), colours[r]);
    return p;
  }
  // A long-block request with threads.
  static Request Long(int32_t count, double tolerance, uint8_t allowSubstitutes) {
    // Requests built here have records of 88 bytes, while the tests that fill in a Request
    // themselves and leave its marker alone read records of 80 bytes.
    Request q;
    q.marker = -6;
    q.count = count;
    q.useDmc = 1;
    q.allowSubstitutes = allowSubstitutes;
    q.tolerance = tolerance;
    return q;
  }
  // DE00 between a picture colour and the thread at an index of kThreads. The pixel goes through
  // the Lab table and the thread through SrgbToLab. One test uses the result as a tolerance that
  // must hold to the last bit, so neither side can switch to the other conversion.
  static double Distance(Rgba pixel, int thread) {
    const ext::Rgb8 t = ext::SplitColourValue(kThreads[thread].value);
    return DeltaE2000(LabFromTable(LabTableBytes().data(), pixel.r, pixel.g, pixel.b), SrgbToLab(t.r, t.g, t.b));
  }
};

TEST_F(ThreadMatchingTest, CentresSnapToTheNearestThread) {
  Request q;
  q.count = 3;
  q.useDmc = 1;
  q.recolor = 1;
  // Each row is one or two steps per channel away from a thread: (200, 44, 60) lies next to 321 at
  // (199, 43, 59), so the expected labels come from matching and not from equal colours.
  q.layers[0] = Rows({{200, 44, 60, 255}, {20, 70, 126, 255}, {250, 248, 240, 255}});
  ASSERT_EQ(q.Run(), 3.0);
  // Ordered by hue; of two threads of one colour the earlier is taken.
  EXPECT_EQ(q.Labels(3), (std::vector<std::string>{"DMC 3865", "DMC 797", "DMC 321"}));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(q.At(i).xx, -19999999.0);
    EXPECT_EQ(q.At(i).yy, -19999999.0);
    EXPECT_EQ(q.At(i).surface, -1.0);
  }
  // The record keeps the stored value of 797 with its added 0.25, so this compares the whole
  // double and not the split channels.
  EXPECT_EQ(q.At(1).color, kThreads[3].value);
  // Pixel 8 is the first of the second row, drawn as (20, 70, 126). Recolouring writes the split
  // channels of 797, in which the quarter no longer shows.
  const Rgba recoloured = q.layers[0].at(8);
  EXPECT_EQ((std::vector<int>{recoloured.r, recoloured.g, recoloured.b, recoloured.a}),
            (std::vector<int>{19, 71, 125, 255}));
  // Three records of 80 bytes fill bytes 0 to 239; the byte after them must still hold the
  // sentinel, so nothing was written past the last record.
  EXPECT_EQ(q.records[3 * 80], kSentinel);
}

TEST_F(ThreadMatchingTest, TwoCentresOnOneThreadLeaveOneRecord) {
  Request q;
  q.count = 2;
  q.useDmc = 1;
  // Both reds are nearest to 321, one a step above it in each channel and the other three below.
  // Two centres were asked for, but the returned number counts the records left after the merge,
  // so it is 1.
  q.layers[0] = Rows({{200, 44, 60, 255}, {196, 40, 56, 255}});
  ASSERT_EQ(q.Run(), 1.0);
  EXPECT_EQ(q.At(0).label, "DMC 321");
  EXPECT_TRUE(Logged("Merged 1 duplicate colors (2 centroids -> 1 colors)"));
}

TEST_F(ThreadMatchingTest, StashStandingOfEveryEntry) {
  Request q = Long(3, 2.5, 0);
  // 3865B owns the colour that 3865 was matched to; 699 twice; XYZ unknown.
  q.SetStash({"3865B", "699", "XYZ", "699"});
  q.layers[0] = Rows({{250, 248, 240, 255}, {200, 44, 60, 255}, {20, 70, 126, 255}});
  ASSERT_EQ(q.Run(), 3.0);
  // Without a stash the same near-white is labelled DMC 3865, the earlier of the two equal
  // threads. Here the label moves to 3865B because that is the number the user owns.
  EXPECT_EQ(q.Labels(3), (std::vector<std::string>{"DMC 3865B", "DMC 797", "DMC 321"}));
  // Status 1 marks a thread from the stash, 2 a suggested one and 3, in the tests further down, a
  // substitute. The totals in the log count the same three kinds.
  EXPECT_EQ(q.At(0).status, 1.0);
  EXPECT_EQ(q.At(1).status, 2.0);
  EXPECT_EQ(q.At(2).status, 2.0);
  // The byte count includes a terminator for each name: 6 for 3865B and 4 each for 699, XYZ and
  // the second 699 make 18. The repeated 699 counts among the 4 names given but only once among
  // those found.
  EXPECT_TRUE(Logged("Stash header: allowSubstitutes=0 stashCount=4 stashBytes=18 substituteTolerance=2.50 (DE00)"));
  EXPECT_TRUE(Logged("Stash: 4 names given, 2 found in the catalog (2 distinct owned colors)"));
  EXPECT_TRUE(Logged("Stash: name not in catalog: \"XYZ\""));
  // Centres come in seeding order; the log names each with its index.
  EXPECT_NE(LastCall().find(": DMC 3865B -> stash\n"), std::string::npos) << LastCall();
  // The nearest owned thread and its distance are logged even with substitutes off, although the
  // entry stays suggested.
  EXPECT_NE(LastCall().find(": DMC 321 -> suggested; nearest owned DMC 3865B at DE00 "), std::string::npos);
  EXPECT_NE(LastCall().find("(tolerance 2.50, substitutes off)"), std::string::npos);
  EXPECT_TRUE(Logged("Totals: 1 stash, 2 suggested, 0 substitute (of 3 centroids)"));
  // Long-block records are 88 bytes.
  EXPECT_EQ(q.records[3 * 88], kSentinel);
}

TEST_F(ThreadMatchingTest, EmptyStashSuggestsEverything) {
  // Substitutes are allowed and the tolerance is wide, so the empty stash is the only thing that
  // keeps both entries at suggested.
  Request q = Long(2, 100, 1);
  q.layers[0] = Rows({{200, 44, 60, 255}, {20, 70, 126, 255}});
  ASSERT_EQ(q.Run(), 2.0);
  EXPECT_EQ(q.At(0).status, 2.0);
  EXPECT_EQ(q.At(1).status, 2.0);
  EXPECT_NE(LastCall().find(": DMC 321 -> suggested (no owned threads to compare)\n"), std::string::npos);
  EXPECT_NE(LastCall().find(": DMC 797 -> suggested (no owned threads to compare)\n"), std::string::npos);
  EXPECT_TRUE(Logged("Totals: 0 stash, 2 suggested, 0 substitute (of 2 centroids)"));
}

TEST_F(ThreadMatchingTest, SubstituteOnlyWithinTheTolerance) {
  const Rgba colour{156, 204, 48, 255};  // near 704; the stash owns 699 only
  const double exact = Distance(colour, 6);
  // The first two cases pin the comparison as inclusive. A tolerance equal to the distance still
  // substitutes, while the next smaller double, which nextafter towards 0 gives, does not. The
  // third shows that the switch wins over even a very wide tolerance.
  struct Case {
    const char* name;
    double tolerance;
    uint8_t allow;
    std::string label;
    double status;
  } cases[] = {
      {"exactly at the tolerance", exact, 1, "DMC 699", 3.0},
      {"just beyond it", std::nextafter(exact, 0.0), 1, "DMC 704", 2.0},
      {"substitutes off", 1000, 0, "DMC 704", 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Request q = Long(1, c.tolerance, c.allow);
    q.recolor = 1;
    q.SetStash({"699"});
    q.layers[0] = Rows({colour});
    ASSERT_EQ(q.Run(), 1.0);
    EXPECT_EQ(q.At(0).label, c.label);
    EXPECT_EQ(q.At(0).status, c.status);
    if (c.status == 3.0) {
      char line[96];
      // The line names the matched thread first and then its replacement, while the record carries
      // only the replacement's label and colour.
      std::snprintf(line, sizeof line, "Centroid 0: DMC 704 -> substitute DMC 699 at DE00 %.2f", exact);
      EXPECT_TRUE(Logged(line)) << LastCall();
      EXPECT_TRUE(Logged("Totals: 0 stash, 0 suggested, 1 substitute (of 1 centroids)"));
      EXPECT_EQ(q.At(0).color, kThreads[6].value);
      EXPECT_EQ(q.layers[0].at(0).g, 101);  // recoloured to the substitute
    }
  }
}

TEST_F(ThreadMatchingTest, OneOwnedThreadReplacesOneEntryTheNearerWins) {
  // Both colours are suggested (704 and 817's region) and want 699, the only
  // owned thread; it goes to the nearer one.
  const Rgba a{150, 200, 50, 255}, b{120, 180, 40, 255};
  const double da = Distance(a, 6), db = Distance(b, 6);
  // With equal distances either entry could take the thread and the test would have no nearer one
  // to name, so the chosen colours must differ in distance.
  ASSERT_NE(da, db);
  // One more than the larger distance leaves both entries within the tolerance, so only the single
  // owned thread limits the number of substitutes.
  Request q = Long(2, std::max(da, db) + 1, 1);
  q.SetStash({"699"});
  q.layers[0] = Rows({a, b});
  ASSERT_EQ(q.Run(), 2.0) << LastCall();
  int substitutes = 0, suggested = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    if (q.At(i).status == 3.0) ++substitutes;
    if (q.At(i).status == 2.0) ++suggested;
  }
  EXPECT_EQ(substitutes, 1);
  EXPECT_EQ(suggested, 1);
  char line[96];
  std::snprintf(line, sizeof line, "substitute DMC 699 at DE00 %.2f", std::min(da, db));
  EXPECT_NE(LastCall().find(line), std::string::npos) << LastCall();
}

TEST_F(ThreadMatchingTest, ThreadUsedByAStashEntryIsNotOffered) {
  Request q = Long(2, 1000, 1);
  q.SetStash({"699", "310"});
  // 699 itself (stash) and 704 (suggested): 699 is taken, so 704 gets 310.
  q.layers[0] = Rows({{5, 101, 23, 255}, {158, 207, 52, 255}});
  ASSERT_EQ(q.Run(), 2.0);
  std::vector<std::string> labels = q.Labels(2);
  // Records come ordered by hue; sorting keeps this test about which threads were chosen and not
  // about their places.
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(labels, (std::vector<std::string>{"DMC 310", "DMC 699"}));
  EXPECT_TRUE(Logged("Totals: 1 stash, 0 suggested, 1 substitute (of 2 centroids)"));
  EXPECT_NE(LastCall().find(": DMC 704 -> substitute DMC 310 at DE00 "), std::string::npos) << LastCall();
}

TEST_F(ThreadMatchingTest, ProgramCatalogueMatchesItsOwnColours) {
  const std::vector<ThreadRow> catalogue = CatalogueThreads();
  ASSERT_EQ(catalogue.size(), 482u);
  // Replaces the small catalogue that SetUp wrote, so this run matches against all 482 threads.
  WriteThreadFiles(dir(), catalogue);
  // (White itself would not do: it shares the table cell of (252, 252, 252).)
  const char* wanted[] = {"310", "3713", "321", "797", "699", "444", "208"};
  std::vector<Rgba> colours;
  for (const char* number : wanted) {
    auto it = std::find_if(catalogue.begin(), catalogue.end(), [&](const ThreadRow& t) { return t.number == number; });
    ASSERT_NE(it, catalogue.end()) << number;
    const ext::Rgb8 c = ext::SplitColourValue(it->value);
    colours.push_back({c.r, c.g, c.b, 255});
  }
  Request q;
  // One centre for each of the seven colours. With fewer, colours would share a centre and its
  // mean would be the Lab of none of them.
  q.count = 7;
  q.useDmc = 1;
  q.layers[0] = Rows(colours);
  ASSERT_EQ(q.Run(), 7.0);
  std::vector<std::string> labels = q.Labels(7), expected;
  for (const char* number : wanted) expected.push_back(std::string("DMC ") + number);
  std::sort(labels.begin(), labels.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(labels, expected);
}

// The assignment against every permutation on small matrices, ties included.
TEST(MinCostAssignment, FindsTheCheapestDistinctColumns) {
  // The fixed seed gives the same 200 matrices on every run, so a trial number in a failure
  // message can be reproduced.
  std::mt19937 gen(7);
  for (int trial = 0; trial < 200; ++trial) {
    // At most 4 rows and 6 columns, so trying every order of the columns takes 720 steps at the
    // worst. There are never fewer columns than rows, since each row needs its own.
    const std::size_t rows = 1 + gen() % 4, cols = rows + gen() % 3;
    std::vector<double> cost(rows * cols);
    for (double& c : cost) c = static_cast<double>(gen() % 6);  // small values: many ties
    const std::vector<std::size_t> got = ext::palette::MinCostAssignment(cost, rows, cols);
    std::vector<std::size_t> perm(cols);
    std::iota(perm.begin(), perm.end(), 0);
    double best = 1e300;
    // Starting from the ascending order, next_permutation visits every order once. Only the first
    // rows entries are used, so spare columns merely repeat some choices and leave the minimum
    // unchanged.
    do {
      double total = 0;
      for (std::size_t r = 0; r < rows; ++r) total += cost[r * cols + perm[r]];
      best = std::min(best, total);
    } while (std::next_permutation(perm.begin(), perm.end()));
    double total = 0;
    std::vector<bool> taken(cols, false);
    for (std::size_t r = 0; r < rows; ++r) {
      // Stops the test before a column that is out of range is used as an index into taken and
      // cost.
      ASSERT_LT(got[r], cols);
      EXPECT_FALSE(taken[got[r]]) << "column used twice";
      taken[got[r]] = true;
      total += cost[r * cols + got[r]];
    }
    // Totals are compared and not columns, because with ties several assignments are equally
    // cheap. The costs are small whole numbers, so their sums are exact in a double and need no
    // tolerance.
    EXPECT_EQ(total, best) << "trial " << trial;
  }
  // Equal costs: the lowest column.
  EXPECT_EQ(ext::palette::MinCostAssignment({5, 5, 5}, 1, 3), (std::vector<std::size_t>{0}));
}

}  // namespace
}  // namespace tavrin::test
