// tavrin-grid-accuracy: renders the corpus (cases per category, largest side) and
// prints the accuracy table of the capture flow by category and overall.
//   tavrin-grid-accuracy [cases-per-category=25] [max-side=1200] [first-seed=1] [category]
// With a category only that one runs (its last case's logs stay behind).
#include <cstdio>
#include <cstdlib>

#include "runner.hpp"

int main(int argc, char** argv) {
  using namespace tavrin;
  const int perCategory = argc > 1 ? std::atoi(argv[1]) : 25;
  const int maxSide = argc > 2 ? std::atoi(argv[2]) : 1200;
  const unsigned firstSeed = argc > 3 ? unsigned(std::atoi(argv[3])) : 1;
  gridaccuracy::Tally overall;
  std::printf("%s\n", gridaccuracy::table_head());
  for (const char* category : gridcorpus::kCategories) {
    if (argc > 4 && std::string(argv[4]) != category) continue;
    gridaccuracy::Tally tally;
    for (int i = 0; i < perCategory; ++i) {
      const gridcorpus::CorpusCase c = gridcorpus::make_case(category, firstSeed + unsigned(i), maxSide);
      const gridaccuracy::CaseScore s = gridaccuracy::score_case(c);
      tally.add(c, s);
      overall.add(c, s);
      if (!s.countExact || s.cellsAgree < s.cells)
        std::fprintf(stderr, "%s seed %u: %dx%d pitch %.2f line %d -> est %dx%d, cells %d/%d, line err %.2f%s\n",
                     category, c.seed, c.spec.columns, c.spec.rows, c.spec.pitch, c.spec.lineWidth, s.estColumns,
                     s.estRows, s.cellsAgree, s.cells, s.lineError, c.hasMargin && !s.bordersOk ? " BORDER" : "");
    }
    std::printf("%s\n", gridaccuracy::table_row(category, tally).c_str());
  }
  std::printf("%s\n", gridaccuracy::table_row("overall", overall).c_str());
  return 0;
}
