// The resample launcher and its poll, with stand-ins for the library's
// starters and polls.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "api/resample.h"
#include "edit_fixture.hpp"
#include "ext/resample.hpp"
#include "image/layer_buffers.hpp"
#include "image/undo_history.hpp"
#include "rt/files.hpp"
#include "rt/headless.hpp"

using namespace tavrin;

namespace {

struct Job {
  std::string path;
  double w = 0, h = 0, cell = 0;
  int starts = 0;
  // What the next poll reports: 1 is done, a fraction is still running, and -1 is a failed worker.
  double progress = 1;
  int64_t resultBytes = -1;  // written over the work file when a poll reports done (-1: the right size)
};
Job job;

double fake_start(const char* path, double w, double h, double cell) {
  // Copied into a string, so fake_poll can still open the file after the caller's own text is
  // gone.
  job.path = path;
  job.w = w;
  job.h = h;
  job.cell = cell;
  ++job.starts;
  return 1;
}
double fake_poll() {
  // Before any start the cell is 0 and the path empty, so the size below would divide by zero; the
  // starts test keeps that out. Once a job is started, the result is written in the same poll that
  // reports 1, so it is there when the caller looks for it.
  if (job.progress == 1 && job.starts > 0) {
    const int64_t size = job.resultBytes >= 0 ? job.resultBytes
                                              : static_cast<int64_t>(job.w) / static_cast<int64_t>(job.cell) *
                                                    (static_cast<int64_t>(job.h) / static_cast<int64_t>(job.cell)) * 4;
    std::ofstream out(job.path, std::ios::binary | std::ios::trunc);
    // Bytes of 0x7f make each delivered pixel read 0x7f7f7f7f, which the red and dark test
    // pictures do not contain.
    std::string bytes(static_cast<size_t>(size), '\x7f');
    out << bytes;
  }
  return job.progress;
}

class Resample : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    job = {};
    for (auto* f : {&ext_resample_top_left_async, &ext_resample_center_async, &ext_resample_mean_async,
                    &ext_resample_median_rgb_async, &ext_resample_median_lab_async, &ext_resample_mode_async,
                    &ext_resample_cluster_async, &ext_resample_palette_async, &ext_resample_weighted_async,
                    &ext_resample_edge_detection_async})
      f->bind(&fake_start);
    for (auto* f : {&ext_resample_top_left_poll, &ext_resample_center_poll, &ext_resample_mean_poll,
                    &ext_resample_median_rgb_poll, &ext_resample_median_lab_poll, &ext_resample_mode_poll,
                    &ext_resample_cluster_poll, &ext_resample_palette_poll, &ext_resample_weighted_poll,
                    &ext_resample_edge_detection_poll})
      f->bind(&fake_poll);
    control.colourTable.buffLABLookUpTable = rt::buffer_create(TAVRIN_COLOUR_LAB_TABLE_SIZE, rt::buffer_fixed, 1);
    control.catalogue.buffDmcLookUpTable = rt::buffer_create(TAVRIN_COLOUR_DMC_TABLE_SIZE, rt::buffer_fixed, 1);
    rt::buffer_fill(control.colourTable.buffLABLookUpTable, 0, rt::buffer_u8, 1, TAVRIN_COLOUR_LAB_TABLE_SIZE);
    rt::buffer_fill(control.catalogue.buffDmcLookUpTable, 0, rt::buffer_u8, 2, TAVRIN_COLOUR_DMC_TABLE_SIZE);
  }
  std::string folder() { return rt::game_save_id() + TAVRIN_RESAMPLE_FOLDER; }
  bool has(const char* file) { return std::filesystem::exists(folder() + file); }
  bool failed_message() {
    const auto& m = rt::headless::messages();
    // Looks at the latest message only, so a test that must tell an old failure from a new one
    // also compares the number of messages.
    return !m.empty() && m.back() == "DLL process failed!";
  }
};

TEST_F(Resample, EachMethodCopiesOnlyItsTables) {
  make_layers(8, 8, rgba(1, 2, 3));
  struct Case {
    int method;
    bool lab, dmc;
  };
  // The order matters: 5 comes right after 4, and 8 after 7, so a table file left by the launch
  // before has to be gone again when the next method does not need it.
  const Case cases[] = {{0, false, false}, {1, false, false}, {2, false, false}, {3, false, false},
                        {4, true, false},  {5, false, false}, {6, true, false},  {7, false, true},
                        {8, false, false}, {9, true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.method);
    // No poll runs in this loop, so the running flag is cleared by hand. The check below then
    // shows that this launch set it.
    control.imageState.toggleDLLProcessing = false;
    image_create_resampled(control.image[control.projectState.tabIndex], control.projectState.tabIndex, control.imageState, control.lib, control.colourTable, control.catalogue, k.method, 2);
    EXPECT_EQ(control.imageState.pollTypeIndex, k.method);
    EXPECT_TRUE(control.imageState.toggleDLLProcessing);
    EXPECT_TRUE(has(TAVRIN_RESAMPLE_WORK_FILE));
    EXPECT_EQ(has(TAVRIN_COLOUR_LAB_TABLE_FILE), k.lab);
    EXPECT_EQ(has(TAVRIN_COLOUR_DMC_TABLE_FILE), k.dmc);
  }
  // Can be read here because the last row, method 9, is one that writes the LAB table.
  EXPECT_EQ(std::filesystem::file_size(folder() + TAVRIN_COLOUR_LAB_TABLE_FILE),
            static_cast<uintmax_t>(TAVRIN_COLOUR_LAB_TABLE_SIZE));
}

TEST_F(Resample, TheJobDeliversItsTargetSizeToTheTabThatStartedIt) {
  // 37 is not a multiple of the cell size 4, so the test also fixes the rounding: 37 / 4 gives 9
  // whole cells, 20 / 4 gives 5, and the leftover column is dropped.
  make_layers(37, 20, rgba(1, 2, 3));
  job.progress = 0.5;
  image_create_resampled(control.image[control.projectState.tabIndex], control.projectState.tabIndex, control.imageState, control.lib, control.colourTable, control.catalogue, 2, 4);
  EXPECT_EQ(job.path, folder() + TAVRIN_RESAMPLE_WORK_FILE);
  // The work file starts out as the raw layer, four bytes a pixel: 37 * 20 * 4 = 2960.
  EXPECT_EQ(std::filesystem::file_size(job.path), 37u * 20 * 4);
  EXPECT_EQ(job.w, 37);
  EXPECT_EQ(job.cell, 4);
  EXPECT_EQ(tab().imageResampledStitchWidth, 9);
  EXPECT_EQ(tab().imageResampledStitchHeight, 5);

  // Running: nothing changes; the user moves to another tab meanwhile.
  image_poll_resample(control.imageState, control.projectState, control.image);
  EXPECT_TRUE(control.imageState.toggleDLLProcessing);
  // The result must go to the tab index given at launch, 0, and not to the one that is current
  // when the job ends.
  control.projectState.tabIndex = 1;
  job.progress = 1;
  image_poll_resample(control.imageState, control.projectState, control.image);
  EXPECT_FALSE(control.imageState.toggleDLLProcessing);
  ImageTab& started = control.image[0];
  ASSERT_TRUE(rt::buffer_exists(started.buffImageResampleStitch));
  // 9 * 5 pixels of 4 bytes. Pixel (8, 4) below is the last one, so the result reached the surface
  // to its end.
  EXPECT_EQ(rt::buffer_get_size(started.buffImageResampleStitch), 180);
  EXPECT_EQ(pixel(started.surfImageResampledStitch, 8, 4), 0x7f7f7f7fu);
  EXPECT_FALSE(rt::buffer_exists(control.image[1].buffImageResampleStitch));
}

TEST_F(Resample, FailuresEndTheJobWithTheMessage) {
  make_layers(12, 12, rgba(1, 2, 3));
  struct Case {
    const char* name;
    int cell;
    double progress;
    int64_t resultBytes;
    bool dropTable;
  };
  // Each row fails for its own reason. A cell of 13 does not fit once into 12 pixels; 17 bytes is
  // not the 6 * 6 * 4 = 144 that cells of 2 must give; and method 4 cannot do without the LAB
  // table.
  const Case cases[] = {
      {"the worker fails", 2, -1, -1, false},
      {"a cell larger than the picture", 13, 1, -1, false},
      {"a result of the wrong size", 2, 1, 17, false},
      {"the table is missing", 2, 1, -1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    job = {};
    job.progress = k.progress;
    job.resultBytes = k.resultBytes;
    // The table is not put back, so this row has to stay last: a later one would fail for the
    // missing table and hide its own cause.
    if (k.dropTable) control.colourTable.buffLABLookUpTable.reset();
    const size_t shown = rt::headless::messages().size();
    image_create_resampled(control.image[control.projectState.tabIndex], control.projectState.tabIndex, control.imageState, control.lib, control.colourTable, control.catalogue, 4, k.cell);
    image_poll_resample(control.imageState, control.projectState, control.image);
    EXPECT_FALSE(control.imageState.toggleDLLProcessing);
    EXPECT_TRUE(failed_message());
    // Launch and poll are both called whichever of them fails, and together they may show the
    // message only once.
    EXPECT_EQ(rt::headless::messages().size(), shown + 1);
    EXPECT_FALSE(rt::buffer_exists(tab().buffImageResampleStitch));
  }
}

// Every launch gives the job the layer as it is then. The picture a launch
// wrote whole is kept and linked in by the launches after it only while the
// layer and the kept file are unchanged: a new step, an undo that refills
// the cache in place, or a job that wrote over the work file in place (the
// stand-in does; the library renames its result over it) make a launch
// write the layer again.
TEST_F(Resample, EveryLaunchGivesTheJobTheLayerAsItIsThen) {
  make_layers(8, 6, rgba(1, 2, 3));
  const std::string kept = rt::game_save_id() + "Temp/Resample picture.bin";
  // Two names with the same inode are hard links to one file. A missing file gives 0, which is why
  // the comparison further down rules out 0 first; two missing files would otherwise count as
  // linked.
  const auto inode = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  // Fetches the buffer anew on each call, because a new step or an undo changes what the current
  // layer holds.
  const auto layer = [&] {
    const rt::Buffer b = image_get_current_buffers(tab())[kLayerMain];
    const auto* p = static_cast<const char*>(rt::buffer_get_read_address(b));
    return std::string(p, p + 8 * 6 * 4);
  };
  const auto work = [&] {
    std::ifstream in(folder() + TAVRIN_RESAMPLE_WORK_FILE, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  struct Case {
    const char* name;
    std::function<void()> before;
    int method, cell;
    bool linked;  // the work file is the kept picture
  };
  // The rows build on one another and cannot be reordered: the undo takes back the step of the row
  // before it, and the third row can use the kept picture only because the layer has not changed
  // since the first.
  const Case cases[] = {
      {"the first launch keeps its picture", [] {}, 0, 2, true},
      {"another method on the same layer takes it", [] {}, 2, 3, true},
      {"top-left at cells of 4 writes rows only, so it takes it too", [] {}, 0, 4, true},
      {"a new step", [&] { tab().surfImageMainStitch = filled_surface(8, 6, rgba(9, 8, 7)); record(); }, 2, 2, true},
      {"an undo", [&] { image_undo_redo_changes(active_image_records(control), false); }, 2, 2, true},
      {"a job that wrote the work file in place",
       [&] {
         // Finishes the job of the row before. Its result is 4 * 3 * 4 = 48 bytes, written through
         // the work file's name; as that is a link to the kept picture, the 192 bytes kept there
         // are lost too. The next launch must notice this and write the layer again.
         job.progress = 1;
         image_poll_resample(control.imageState, control.projectState, control.image);
       },
       2, 2, true},
      {"a sampled-row launch on a changed layer keeps nothing",
       [&] { tab().surfImageMainStitch = filled_surface(8, 6, rgba(4, 5, 6)); record(); }, 0, 4, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.before();
    // Set after before(), since one row raises it to 1 to finish a job. This launch then stays
    // unfinished, and its work file can be read as the worker would find it.
    job.progress = 0.5;
    control.imageState.toggleDLLProcessing = false;
    image_create_resampled(tab(), control.projectState.tabIndex, control.imageState, control.lib, control.colourTable,
                           control.catalogue, k.method, k.cell);
    ASSERT_TRUE(control.imageState.toggleDLLProcessing);
    const std::string bytes = work(), now = layer();
    if (k.linked) {
      EXPECT_EQ(bytes, now);
    } else {
      // Top-left at cells of 4 reads row 0 alone (6 rows make one result
      // row): the others are holes.
      ASSERT_EQ(bytes.size(), now.size());
      // A row is 8 pixels of 4 bytes, so 32 bytes. Parts of a file that were skipped when writing
      // read back as zeros, which is what rows 1 to 5 must show.
      for (size_t y = 0; y < 6; ++y)
        EXPECT_EQ(bytes.substr(y * 32, 32), y == 0 ? now.substr(0, 32) : std::string(32, '\0')) << y;
    }
    // Equal bytes alone would not tell a link from a second copy; the inodes do.
    EXPECT_EQ(inode(kept) != 0 && inode(kept) == inode(folder() + TAVRIN_RESAMPLE_WORK_FILE), k.linked);
  }
  // Forgetting the picture has to delete its file as well, not just the record of it.
  image_forget_resample_picture(control.imageState);
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST_F(Resample, AResultForAClosedTabIsDropped) {
  make_layers(8, 8, rgba(1, 2, 3));
  job.progress = 0.3;
  image_create_resampled(control.image[control.projectState.tabIndex], control.projectState.tabIndex, control.imageState, control.lib, control.colourTable, control.catalogue, 0, 2);
  control.projectState.listTabIndicesFree = rt::ds_list_create();
  // Puts tab 0, which started the job, on the list of free indices, which is how a closed tab is
  // told from an open one.
  rt::ds_list_add(control.projectState.listTabIndicesFree, 0);
  job.progress = 1;
  image_poll_resample(control.imageState, control.projectState, control.image);
  EXPECT_FALSE(control.imageState.toggleDLLProcessing);
  EXPECT_FALSE(rt::buffer_exists(tab().buffImageResampleStitch));
  // The job ends quietly: the running flag is cleared and the result dropped, but a closed tab is
  // not reported as a failure.
  EXPECT_FALSE(failed_message());
}

}  // namespace
