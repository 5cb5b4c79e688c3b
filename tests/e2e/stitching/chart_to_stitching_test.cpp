// From a chart to stitching it through the real program: convert the chart
// to a build project, mark stitches with the pencil, by block and by colour,
// look for the first missing stitch, undo and redo, pad the fabric, and find
// the progress the program keeps in its saved file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <string>
#include <vector>

#include "e2e/picture/pictures.hpp"
#include "e2e/picture/steps.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

// The build tab's buttons and the chart's place at its first zoom (40 x 32
// stitches of 8 px from (575, 302)).
namespace build_at {
// The "File saved" notice stands in the middle of the work area, right of
// the colour list.
inline constexpr Point kSavedOkay{776, 455};
inline constexpr Point kSave{253, 86}, kSettings{365, 63}, kPencil{487, 40}, kAddBlock{487, 63},
    kFindIncomplete{715, 86}, kNoticeOkay{776, 482};
// The settings page: the build column's padding switch, and its close button.
inline constexpr Point kPaddingToggle{1093, 150}, kSettingsClose{1266, 13};
inline Point cell(int x, int y) { return {575 + 8.0 * x + 4, 302 + 8.0 * y + 4}; }
// The colour list's rows, in the order it shows them (most used last).
inline Point colour_row(int row) { return {150, 160.0 + 75 * row}; }
}  // namespace build_at


std::vector<uint32_t> region(const WindowShot& w, int x0, int y0, int x1, int y1) {
  std::vector<uint32_t> out;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) out.push_back(w.rgb(x, y));
  return out;
}

struct Progress {
  int w = 0, h = 0;
  std::vector<bool> completed, searched;
  std::vector<uint32_t> label;  // the top bar's "Completed: n / total" line
  static Progress of(const ProjectFile& f) {
    Progress p;
    std::tie(p.w, p.h) = f.main_size();
    auto flags = [](const std::vector<uint8_t>& cells) {
      std::vector<bool> out(cells.size() / 4);
      for (size_t i = 0; i < out.size(); ++i)
        out[i] = cells[4 * i] | cells[4 * i + 1] | cells[4 * i + 2] | cells[4 * i + 3];
      return out;
    };
    p.completed = flags(f.chunk("CMPL"));
    p.searched = flags(f.chunk("SRCH"));
    return p;
  }
  size_t done() const { return static_cast<size_t>(std::count(completed.begin(), completed.end(), true)); }
  size_t found() const { return static_cast<size_t>(std::count(searched.begin(), searched.end(), true)); }
  bool done_at(int x, int y) const {
    const size_t i = static_cast<size_t>(y) * w + x;
    return i < completed.size() && completed[i];
  }
};

TEST(ChartToStitching, MarkSearchUndoRedoAndPadWithTheProgressSaved) {
  TempDir dir;
  const std::string chart = dir.file("sampler.png");
  ASSERT_TRUE(thread_chart(40, 32).write_png(chart));
  Session s(dir.file("area"));
  ProgramDriver& p = s.driver();
  const std::string image = s.project_path("Edit", "sampler"), build = s.project_path("Build", "sampler");
  ASSERT_TRUE(s.open(chart, image)) << p.stderr_text();
  s.click(at::kBuild, 5);
  ASSERT_TRUE(p.run_until([&] { return std::filesystem::exists(build); }, 400));
  p.frames(40);
  auto save = [&] {
    Progress saved = Progress::of(s.save(build, build_at::kSavedOkay, build_at::kSave));
    saved.label = region(p.shot(), 0, 78, 200, 97);
    return saved;
  };
  const Progress start = save();
  ASSERT_EQ(start.w, 40);
  ASSERT_EQ(start.h, 32);
  EXPECT_EQ(start.done(), 0u);

  // The pencil marks the stitch under each click.
  s.click(build_at::kPencil, 10);
  const std::vector<std::pair<int, int>> marks{{0, 0}, {5, 3}, {39, 31}};
  for (auto [x, y] : marks) s.click(build_at::cell(x, y), 5);
  const Progress pencil = save();
  EXPECT_EQ(pencil.done(), marks.size());
  for (auto [x, y] : marks) EXPECT_TRUE(pencil.done_at(x, y)) << x << "," << y;

  // Add Block completes the chosen 10 x 10 block (at stitch (20, 10) on a
  // new project); undo takes it back, redo again.
  s.click(build_at::kAddBlock, 10);
  const Progress block = save();
  EXPECT_EQ(block.done(), marks.size() + 100);
  for (int y = 10; y < 20; ++y)
    for (int x = 20; x < 30; ++x) EXPECT_TRUE(block.done_at(x, y)) << x << "," << y;
  s.ctrl('Z');
  const Progress undone = save();
  EXPECT_TRUE(undone.completed == pencil.completed);
  s.ctrl_shift('Z');
  const Progress redone = save();
  EXPECT_TRUE(redone.completed == block.completed);

  // A click on a colour of the list marks every stitch of it still to do
  // as searched: Royal Blue, the bottom eight rows, less the pencil's
  // stitch at (39, 31).
  s.click(build_at::colour_row(4), 10);
  const Progress blue = save();
  EXPECT_TRUE(blue.completed == block.completed);
  EXPECT_EQ(blue.found(), 319u);
  for (int x = 0; x < 39; ++x) EXPECT_TRUE(blue.searched[static_cast<size_t>(31) * 40 + x]) << x;

  // Find Incomplete names the first stitch not done: a notice that stays the
  // same while nothing changes and moves on once that stitch is marked.
  auto find_incomplete = [&] {
    s.click(build_at::kFindIncomplete, 30);
    const std::vector<uint32_t> notice = region(p.shot(), 650, 365, 900, 430);
    s.click(build_at::kNoticeOkay, 20);
    return notice;
  };
  const std::vector<uint32_t> first = find_incomplete();
  EXPECT_TRUE(find_incomplete() == first);
  s.click(build_at::cell(1, 0), 5);
  EXPECT_TRUE(find_incomplete() != first);
  const Progress next = save();
  EXPECT_EQ(next.done(), block.done() + 1);

  // Padding brings both sides to multiples of 20 stitches with every mark
  // kept in place.
  s.click(build_at::kSettings, 40);
  s.click(build_at::kPaddingToggle, 20);
  s.click(build_at::kSettingsClose, 40);
  const Progress padded = save();
  ASSERT_EQ(padded.w, 40);
  ASSERT_EQ(padded.h, 40);
  EXPECT_EQ(padded.done(), next.done());
  for (auto [x, y] : marks) EXPECT_TRUE(padded.done_at(x, y + 4)) << x << "," << y;
  EXPECT_TRUE(padded.done_at(25, 15 + 4));

  // The top bar's "Completed" line reads alike exactly when the count is
  // the same: after the undo as after the pencil, after the redo as after
  // the block, and with the padding as before it.
  EXPECT_TRUE(undone.label == pencil.label);
  EXPECT_TRUE(redone.label == block.label);
  EXPECT_TRUE(block.label != pencil.label);
  EXPECT_TRUE(pencil.label != start.label);
  EXPECT_TRUE(padded.label == next.label);
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace tavrin::test
