// From a photograph to a chart through the real program: open a JPEG and a
// PNG, resample, draw back stitches and a word, reduce to DMC threads, clean
// stray stitches, walk the whole history back and forth, save, and find the
// same layers when the saved file is opened again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/picture/pictures.hpp"
#include "e2e/picture/steps.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

// Layers and size of a saved image project, for comparing two saves.
struct Layers {
  std::pair<int, int> size;
  std::vector<uint8_t> main, part, back;
  static Layers of(const ProjectFile& f) {
    return {f.main_size(), f.chunk("MAIN"), f.chunk("PART"), f.chunk("BACK")};
  }
  bool operator==(const Layers&) const = default;
};

::testing::AssertionResult same_layers(const Layers& got, const Layers& want) {
  if (got == want) return ::testing::AssertionSuccess();
  auto diff = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return std::to_string(a.size()) + " vs " + std::to_string(b.size()) + " bytes";
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return std::to_string(n) + " bytes differ";
  };
  return ::testing::AssertionFailure() << "size " << got.size.first << "x" << got.size.second << " vs "
                                       << want.size.first << "x" << want.size.second << "; main "
                                       << diff(got.main, want.main) << "; part " << diff(got.part, want.part)
                                       << "; back " << diff(got.back, want.back);
}

// Stitches none of whose four neighbours has their colour: what deconfetti
// removes.
size_t isolated_stitches(const Layers& l) {
  const int w = l.size.first, h = l.size.second;
  auto at = [&](int x, int y) -> uint32_t {
    const uint8_t* p = &l.main[(static_cast<size_t>(y) * w + x) * 4];
    return p[3] == 0 ? 0 : (uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]) + 1;
  };
  size_t n = 0;
  for (int y = 1; y + 1 < h; ++y)
    for (int x = 1; x + 1 < w; ++x) {
      const uint32_t c = at(x, y);
      if (c != 0 && at(x - 1, y) != c && at(x + 1, y) != c && at(x, y - 1) != c && at(x, y + 1) != c) ++n;
    }
  return n;
}

// Mean absolute difference per channel between a layer and a picture.
double mean_error(const std::vector<uint8_t>& rgba, const Picture& p) {
  if (rgba.size() != p.rgb.size() / 3 * 4) return 255;
  double sum = 0;
  for (size_t i = 0, j = 0; j < p.rgb.size(); i += 4, j += 3)
    for (int k = 0; k < 3; ++k) sum += std::abs(int{rgba[i + k]} - int{p.rgb[j + k]});
  return sum / static_cast<double>(p.rgb.size());
}

TEST(PictureToChart, OpenResampleDrawReduceCleanUndoRedoSaveAndReopen) {
  TempDir dir;
  const Picture photo = photo_like(200, 150);
  const std::string jpeg = dir.file("garden.jpg"), png = dir.file("meadow.png");
  ASSERT_TRUE(photo.write_jpeg(jpeg));
  ASSERT_TRUE(photo.write_png(png));
  const std::string area = dir.file("area");
  Session s(area);
  ProgramDriver& p = s.driver();
  const std::string garden = s.project_path("Edit", "garden"), meadow = s.project_path("Edit", "meadow");

  // Both kinds of picture open through New Project's chooser into a chart of
  // one stitch per pixel: the PNG exactly, the JPEG within its compression.
  ASSERT_TRUE(s.open(jpeg, garden)) << p.stderr_text();
  const Layers fromJpeg = Layers::of(ProjectFile::read(garden));
  EXPECT_EQ(fromJpeg.size, std::make_pair(200, 150));
  EXPECT_LT(mean_error(fromJpeg.main, photo), 6.0);
  ASSERT_TRUE(s.open(png, meadow)) << p.stderr_text();
  const Layers opened = Layers::of(s.save(meadow));
  ASSERT_EQ(opened.size, std::make_pair(200, 150));
  EXPECT_EQ(mean_error(opened.main, photo), 0.0);

  // Resample by Mean, then, after an undo, by Mode: 100 stitches wide both
  // times, and the two methods give different charts.
  auto resample = [&](int method) {
    s.click(at::kResample, 30);
    s.click(at::resample_method(method), 60);
    s.click(at::kResampleApply, 30);
    return Layers::of(s.save(meadow));
  };
  const Layers mean = resample(2);
  EXPECT_EQ(mean.size, std::make_pair(100, 75));
  s.ctrl('Z');
  EXPECT_TRUE(same_layers(Layers::of(s.save(meadow)), opened));
  const Layers mode = resample(5);
  EXPECT_EQ(mode.size, std::make_pair(100, 75));
  EXPECT_TRUE(mode.main != mean.main);

  // Every step from here on, as saved and as the work area shows it.
  std::vector<Layers> steps{opened, mode};
  std::vector<std::vector<uint32_t>> looks{s.canvas()};
  auto record = [&] {
    looks.push_back(s.canvas());
    steps.push_back(Layers::of(s.save(meadow)));
    return steps.back();
  };

  // A run of two back stitches with the pencil on the back layer (line
  // mode: each release on a corner adds a stitch from the last corner;
  // Escape ends the run): only the back layer changes, one step per stitch.
  s.key('D');
  s.key(kVkTab);
  s.key(kVkTab);
  s.click({400, 250}, 5);
  for (Point corner : {Point{800, 300}, Point{700, 520}}) {
    s.click(corner, 10);
    const Layers before = steps.back();
    const Layers now = record();
    EXPECT_TRUE(now.main == before.main);
    EXPECT_GT(opaque_pixels(now.back), opaque_pixels(before.back));
  }
  s.key(kVkEscape);

  // Add Text: the word lands on the chart once the tool changes.
  s.key('T', 40);
  p.type("Hi");
  s.click(at::kAddTextOkay, 40);
  s.key('D', 20);
  const Layers stitched = steps.back();
  EXPECT_FALSE(same_layers(record(), stitched));

  // Edit Colors with DMC: 20 threads, every one of them a catalogue colour.
  s.click(at::kEditColors, 40);
  s.drag({at::kColoursTrackX + 200, at::kColoursTrackY}, {colours_slider_x(20), at::kColoursTrackY}, 60);
  s.click(at::kEditColorsApply, 30);
  const Layers reduced = record();
  const std::set<uint32_t> threads = stitch_colours(reduced.main);
  EXPECT_LE(threads.size(), 20u);
  EXPECT_GE(threads.size(), 10u);
  const std::set<uint32_t> dmc = dmc_colours();
  for (uint32_t c : threads) EXPECT_TRUE(dmc.count(c)) << std::hex << c << " is no DMC thread";
  EXPECT_GT(opaque_pixels(reduced.back), 0u);
  // The tools wait for the conversion's notice to pass.
  p.frames(180);

  // The deconfetti brush on all layers (TAB on from the back layer) over the
  // whole chart leaves fewer stray stitches and no new colour.
  s.key('I');
  s.key(kVkTab);
  s.drag({330, 190}, {950, 650}, 20, 24);
  const Layers cleaned = record();
  EXPECT_LT(isolated_stitches(cleaned), isolated_stitches(reduced));
  for (uint32_t c : stitch_colours(cleaned.main)) EXPECT_TRUE(threads.count(c)) << std::hex << c;

  // Undo walks back through every step as the window shows it to the opened
  // picture (the back stitches, too thin to show at this zoom, as saved);
  // redo forward again to the finished chart.
  for (size_t i = steps.size() - 1; i-- > 1;) {
    s.ctrl('Z');
    EXPECT_TRUE(s.canvas() == looks[i - 1]) << "undo to step " << i;
    if (i == 2 || i == 3) {
      EXPECT_TRUE(same_layers(Layers::of(s.save(meadow)), steps[i])) << "undo to step " << i;
    }
  }
  s.ctrl('Z');
  EXPECT_TRUE(same_layers(Layers::of(s.save(meadow)), opened));
  for (size_t i = 1; i < steps.size(); ++i) {
    s.ctrl_shift('Z');
    EXPECT_TRUE(s.canvas() == looks[i - 1]) << "redo to step " << i;
  }
  EXPECT_TRUE(same_layers(Layers::of(s.save(meadow)), cleaned));

  // The saved file opened again gives a tab whose own save holds the same
  // layers.
  const std::string copy = dir.file("reopened.tavr");
  std::filesystem::copy_file(meadow, copy);
  const std::string reopened = s.project_path("Edit", "reopened");
  ASSERT_TRUE(s.open(copy, reopened));
  EXPECT_TRUE(same_layers(Layers::of(ProjectFile::read(reopened)), cleaned));
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace tavrin::test
