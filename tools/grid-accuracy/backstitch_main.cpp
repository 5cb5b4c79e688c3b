// tavrin-backstitch-accuracy: renders the back-stitch corpus (cases per mask
// style and picture spoiler, largest side) and prints recall, precision and
// colour agreement of the recovered back stitches by mask style, spoiler,
// edge kind and overall, then EstimateNoGridImage's cell agreement on
// gridless charts.
//   tavrin-backstitch-accuracy [cases-per-category=6] [max-side=900] [first-seed=1]
#include <cstdio>
#include <cstdlib>

#include "backstitch_runner.hpp"

// Makes one pass over the style and spoiler pairs, feeding each picture's score into running
// tallies, and prints the tables once all are filled. A second pass scores gridless charts made
// from the same seed range. The exit code is 0 however low the scores are, so a caller has to read
// the output.
int main(int argc, char** argv) {
  using namespace tavrin;
  const int perCategory = argc > 1 ? std::atoi(argv[1]) : 6;
  const int maxSide = argc > 2 ? std::atoi(argv[2]) : 900;
  const unsigned firstSeed = argc > 3 ? unsigned(std::atoi(argv[3])) : 1;
  std::map<std::string, gridaccuracy::EdgeTally> byStyle, bySpoiler, byKind;
  std::map<std::string, gridaccuracy::EdgeTally> byStyleWidth;  // recall by mask style and printed width
  std::map<std::string, int> styleCount, spoilerCount;
  gridaccuracy::EdgeTally overall;
  int pictures = 0;
  for (const char* style : gridcorpus::kMaskStyles)
    for (const char* spoiler : gridcorpus::kStitchSpoilers)
      for (int i = 0; i < perCategory; ++i) {
        // With first seed 1 and 6 cases, each pair uses seeds 1 to 6, so a reported case can be
        // made again from its style, spoiler, seed and largest side.
        const gridcorpus::BackStitchCase c =
            gridcorpus::make_backstitch_case(style, spoiler, firstSeed + unsigned(i), maxSide);
        const gridaccuracy::StitchScore s = gridaccuracy::score_backstitch(c);
        ++pictures, ++styleCount[style], ++spoilerCount[spoiler];
        byStyle[style].add(s.all);
        bySpoiler[spoiler].add(s.all);
        for (const auto& [kind, t] : s.byKind) byKind[kind].add(t);
        // The keys sort as text, so a width of 10 is listed before 2.
        for (const auto& [w, t] : s.byWidth) byStyleWidth[std::string(style) + " " + std::to_string(w) + " px"].add(t);
        overall.add(s.all);
        // One low figure is enough: recall 0.99 with precision 0.94 is reported. The line goes to
        // standard error, which keeps it out of the tables on standard output.
        if (!s.ok || s.all.recall() < 0.95 || s.all.precision() < 0.95)
          std::fprintf(stderr, "%s/%s seed %u: %dx%d pitch %.2f line %d: %s recall %.3f precision %.3f (%lld/%lld)\n",
                       style, spoiler, c.seed, c.spec.columns, c.spec.rows, c.spec.pitch, c.spec.lineWidth,
                       s.ok ? "ok" : "FAILED", s.all.recall(), s.all.precision(), s.all.truth, s.all.found);
      }
  std::printf("%s\n", gridaccuracy::edge_head());
  for (const auto& [name, t] : byStyle) std::printf("%s\n", gridaccuracy::edge_row("mask " + name, styleCount[name], t).c_str());
  for (const auto& [name, t] : bySpoiler)
    std::printf("%s\n", gridaccuracy::edge_row("picture " + name, spoilerCount[name], t).c_str());
  // Kinds have no picture count of their own, so each row shows the total number of pictures.
  for (const auto& [name, t] : byKind) std::printf("%s\n", gridaccuracy::edge_row("edges " + name, pictures, t).c_str());
  std::printf("%s\n", gridaccuracy::edge_row("overall", pictures, overall).c_str());
  std::printf("\n| mask, stitch width | true   | recall   |\n|---|---|---|\n");
  for (const auto& [name, t] : byStyleWidth) std::printf("| %-18s | %6lld | %6.2f %% |\n", name.c_str(), t.truth, 100.0 * t.recall());

  std::printf("\n| gridless  | pics | cells agree |\n|---|---|---|\n");
  double all = 0;
  int n = 0;
  for (const char* spoiler : gridcorpus::kStitchSpoilers) {
    double sum = 0;
    for (int i = 0; i < perCategory; ++i)
      sum += gridaccuracy::gridless_agreement(
          gridaccuracy::make_gridless_case(spoiler, firstSeed + unsigned(i), maxSide), 0.39);
    std::printf("| %-9s | %4d | %8.2f %% |\n", spoiler, perCategory, 100.0 * sum / perCategory);
    // Adds the sum, not the spoiler's average, so the last row is a mean over pictures.
    all += sum, n += perCategory;
  }
  // max keeps the divisor at 1 when no cases were asked for, so this row then prints 0 instead of
  // dividing by zero.
  std::printf("| overall   | %4d | %8.2f %% |\n", n, 100.0 * all / std::max(1, n));
  return 0;
}
