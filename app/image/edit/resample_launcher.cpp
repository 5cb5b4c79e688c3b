// Resampling the full-stitch layer to one stitch per grid cell on the
// library's worker thread: the launch, and the poll that delivers the result
// to the tab that started the job.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "api/colour.h"
#include "api/resample.h"
#include "ext/resample.hpp"
#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "lib/buffers.hpp"
#include "lib/program_state.hpp"
#include "lib/spinner.hpp"
#include "lib/tab_table.hpp"
#include "lib/text.hpp"
#include "palette/catalogue.hpp"
#include "palette/colour_table_state.hpp"
#include "project/file_copy.hpp"
#include "project/project_state.hpp"
#include "rt/buffer.hpp"
#include "rt/dialogs.hpp"
#include "rt/ds.hpp"
#include "rt/files.hpp"
#include "rt/game.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

constexpr int kResampleMethods = 10;
constexpr const char* kJobFailed = "DLL process failed!";

using Starter = rt::ExtFunction<decltype(ResampleTopLeft)>;
using Poll = rt::ExtFunction<decltype(ResampleTopLeftPoll)>;

const std::array<const Starter*, kResampleMethods> starters{
    &ext_resample_top_left_async, &ext_resample_center_async,  &ext_resample_mean_async,
    &ext_resample_median_rgb_async, &ext_resample_median_lab_async, &ext_resample_mode_async,
    &ext_resample_cluster_async,  &ext_resample_palette_async, &ext_resample_weighted_async,
    &ext_resample_edge_detection_async};
const std::array<const Poll*, kResampleMethods> polls{
    &ext_resample_top_left_poll,   &ext_resample_center_poll,     &ext_resample_mean_poll,
    &ext_resample_median_rgb_poll, &ext_resample_median_lab_poll, &ext_resample_mode_poll,
    &ext_resample_cluster_poll,    &ext_resample_palette_poll,    &ext_resample_weighted_poll,
    &ext_resample_edge_detection_poll};

std::string resample_folder() { return rt::game_save_id() + TAVRIN_RESAMPLE_FOLDER; }

// The last picture written whole into the work file, kept under a second
// name beside the folder (which every launch empties). The job renames its
// result over the work file, so the picture's bytes stay with this name, and
// a launch on the same unchanged layer (the panel's launches after the first:
// another cell size, another method) links them into place instead of
// writing the layer again (48 MB for a 4000 x 3000 photograph).
std::string kept_picture() { return rt::game_save_id() + "Temp/Resample picture.bin"; }

struct FileMark {
  uint64_t inode = 0;
  int64_t bytes = 0, modifiedNs = 0;
};
// The kept file as it is now; false when it is not there as a regular file.
bool mark_of(const std::string& path, FileMark& out) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out = {static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
         static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  return true;
}

// Links the kept picture in as the work file when it holds this layer's
// bytes as they are now and nothing has written to it since it was kept.
bool link_kept_picture(const KeptResamplePicture& k, rt::Buffer source, int W, int H, const std::string& work) {
  if (k.buffer < 0 || k.buffer != source.id || k.changes != rt::buffer_get_change_count(source) || k.w != W ||
      k.h != H)
    return false;
  FileMark now;
  if (!mark_of(kept_picture(), now) || now.inode != k.inode || now.bytes != k.bytes ||
      now.modifiedNs != k.modifiedNs)
    return false;
  return ::link(kept_picture().c_str(), work.c_str()) == 0;
}

// Keeps the work file just written whole as the layer's picture.
void keep_picture(KeptResamplePicture& k, rt::Buffer source, int W, int H, const std::string& work) {
  FileMark mark;
  if (::link(work.c_str(), kept_picture().c_str()) != 0 || !mark_of(kept_picture(), mark)) return;
  k = {source.id, rt::buffer_get_change_count(source), W, H, mark.inode, mark.bytes, mark.modifiedNs};
}

// Every end of a job changes what the panels show (their buttons while a job
// runs): the frame that ends it draws.
void end_job(ImageState& st) {
  rt::frame_keep_drawing();
  st.toggleDLLProcessing = false;
  st.resampleJobSlot = -1;
  st.resampleJobId = 0;
  loading_wheel_stop();
}

void refuse(ImageState& st) {
  end_job(st);
  rt::show_message(kJobFailed);
}

// Whether the slot still holds the open tab that started the job.
bool job_tab_open(const ProjectState& project, TabTable<ImageTab>& image, int slot, uint64_t job) {
  const rt::DsList freed = project.listTabIndicesFree;
  if (rt::ds_exists(freed) && rt::ds_list_find_index(freed, slot) >= 0) return false;
  const ImageTab& t = image[slot];
  return t.imageResampleJobId == job && rt::surface_exists(t.surfImageResampledStitch);
}

// Writes the picture as the job reads it: a file of the picture's full
// length in which, for top-left and centre at cells of 4 or more, only the
// rows the job reads are written (one a block; the others stay holes). At
// smaller cells the rows lie so close that one call for the whole layer
// costs less CPU than a call per row. A scratch file nothing reads before
// the launch: neither synced nor renamed into place; one that cannot be
// written is removed. `whole` tells whether every row was written.
bool write_work_file(rt::Buffer source, const std::string& path, int method, int W, int H, int cell, bool& whole) {
  // Read only: a surface showing the layer's bytes goes on showing them.
  const auto* pixels = static_cast<const uint8_t*>(rt::buffer_get_read_address(source));
  const int64_t rowBytes = int64_t{W} * 4, bytes = rowBytes * H;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  const auto put = [&](int64_t offset, int64_t size) {
    return write_file_at(fd, static_cast<uint64_t>(offset),
                         std::span<const uint8_t>(pixels + offset, static_cast<size_t>(size)));
  };
  bool ok = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  constexpr int kFewestCellsForRowWrites = 4;
  whole = TavrinResampleSampledRow(method, 0, cell) < 0 || cell < kFewestCellsForRowWrites;
  if (whole) {
    ok = ok && put(0, bytes);
  } else {
    for (int64_t r = 0; ok && r < H / cell; ++r) ok = put(TavrinResampleSampledRow(method, r, cell) * rowBytes, rowBytes);
  }
  ok = ::close(fd) == 0 && ok;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

}  // namespace

void image_create_resampled(ImageTab& t, int slot, ImageState& st, LibraryState& lib,
                            const ColourTableState& colourTable, const CatalogueState& catalogue, int method,
                            int cell) {
  if (method < 0 || method >= kResampleMethods) return;
  const int W = t.imageMainStitchWidth, H = t.imageMainStitchHeight;
  if (W > kMaxSubLayerStitches || H > kMaxSubLayerStitches) loading_wheel_start(lib);
  st.pollTypeIndex = method;
  const rt::Buffer source = image_get_current_buffers(t)[kLayerMain];
  const int w = cell >= 1 ? W / cell : 0, h = cell >= 1 ? H / cell : 0;
  t.surfImageResampledStitch.reset();
  t.buffImageResampleStitch.reset();

  const bool lab = method == 4 || method == 6 || method == 9, dmc = method == 7;
  const rt::Buffer table = lab ? colourTable.buffLABLookUpTable.get()
                           : dmc ? catalogue.buffDmcLookUpTable.get()
                                 : rt::Buffer::none();
  const int64_t tableSize = lab ? TAVRIN_COLOUR_LAB_TABLE_SIZE : TAVRIN_COLOUR_DMC_TABLE_SIZE;
  // What the worker could only fail on is refused here, before any surface
  // or file is made: a target of no pixels, a missing layer or table.
  if (w < 1 || h < 1 || !rt::buffer_exists(source) || rt::buffer_get_size(source) < int64_t{W} * H * 4 ||
      ((lab || dmc) && (!rt::buffer_exists(table) || rt::buffer_get_size(table) < tableSize)) ||
      !starters[static_cast<size_t>(method)]->bound()) {
    refuse(st);
    return;
  }

  t.surfImageResampledStitch = rt::surface_create(w, h);
  t.imageResampledStitchWidth = w;
  t.imageResampledStitchHeight = h;
  const std::string folder = resample_folder();
  clear_subfolder(folder);
  const std::string work = folder + TAVRIN_RESAMPLE_WORK_FILE;
  bool written = link_kept_picture(st.resamplePicture, source, W, H, work);
  if (!written) {
    image_forget_resample_picture(st);
    bool whole = false;
    written = write_work_file(source, work, method, W, H, cell, whole);
    if (written && whole) keep_picture(st.resamplePicture, source, W, H, work);
  }
  if (lab) written = written && rt::buffer_save_ext(table, folder + TAVRIN_COLOUR_LAB_TABLE_FILE, 0, tableSize);
  if (dmc) written = written && rt::buffer_save_ext(table, folder + TAVRIN_COLOUR_DMC_TABLE_FILE, 0, tableSize);
  if (!written) {
    refuse(st);
    return;
  }
  (*starters[static_cast<size_t>(method)])(work.c_str(), W, H, cell);
  st.toggleDLLProcessing = true;
  st.resampleJobSlot = slot;
  st.resampleJobId = ++st.resampleJobCounter;
  t.imageResampleJobId = st.resampleJobId;
}

void image_forget_resample_picture(ImageState& st) {
  ::unlink(kept_picture().c_str());
  st.resamplePicture = {};
}

void image_poll_resample(ImageState& st, const ProjectState& project, TabTable<ImageTab>& image) {
  // Only a resampling job is followed here; the PDF import polls its own.
  if (!st.toggleDLLProcessing || st.resampleJobSlot < 0) return;
  const int method = static_cast<int>(st.pollTypeIndex);
  const Poll* poll = method >= 0 && method < kResampleMethods ? polls[static_cast<size_t>(method)] : nullptr;
  const double p = poll != nullptr && poll->bound() ? (*poll)() : TAVRIN_RESAMPLE_FAILED;
  if (p == TAVRIN_RESAMPLE_DONE) {
    const int slot = static_cast<int>(st.resampleJobSlot);
    if (!job_tab_open(project, image, slot, st.resampleJobId)) {
      end_job(st);  // the tab closed: its result goes nowhere
      return;
    }
    ImageTab& t = image[slot];
    const int64_t expected = int64_t{rt::surface_get_width(t.surfImageResampledStitch)} *
                             rt::surface_get_height(t.surfImageResampledStitch) * 4;
    // Taken, not read: the result is the folder's last use (every launch
    // empties it), and a large one's pages then become the buffer's instead
    // of being copied into fresh memory (12 MB at cells of 2 of a
    // 4000 x 3000 photograph).
    rt::Buffer result = rt::buffer_take_file(resample_folder() + TAVRIN_RESAMPLE_WORK_FILE, expected);
    if (!rt::buffer_exists(result) || rt::buffer_get_size(result) != expected) {
      delete_buffer(result);
      refuse(st);
      return;
    }
    // The preview surface shows the loaded bytes; nothing draws on it, so
    // they are never copied.
    t.buffImageResampleStitch = result;
    rt::buffer_set_surface_shared(result, t.surfImageResampledStitch);
    end_job(st);
  } else if (p == TAVRIN_RESAMPLE_FAILED) {
    refuse(st);
  }
}

}  // namespace tavrin
