// Merging the chart preview's near colours.
#include <unistd.h>

#include <filesystem>

#include "api/palette.h"
#include "capture/pending.hpp"
#include "capture_fixture.hpp"
#include "ext/palette.hpp"
#include "palette/lookup_tables.hpp"
#include "support/temp_dir.hpp"

using namespace tavrin;

namespace {

struct MergeScript {
  double threshold = 0;
  int calls = 0;
};
MergeScript merge;

// Copies the threshold out of the raw request block at its byte offset, then answers -1. The
// caller takes that as a refusal, so a test can read the threshold while the surface keeps its
// pixels.
double recorded_merge(void* request, void*) {
  ++merge.calls;
  std::memcpy(&merge.threshold, static_cast<uint8_t*>(request) + TAVRIN_PALETTE_MERGE_THRESHOLD, 8);
  return -1;
}

// Runs the test body in a folder of its own holding the Lab table, which the
// library reads from the current folder.
class InTableFolder {
 public:
  InTableFolder() : old_(std::filesystem::current_path()) {
    const std::string cached = std::string(TAVRIN_BIN_DIR) + "/../tests/capture_" + kLabTableFile;
    std::error_code ec;
    // A missing file passes this check too: on an error file_size gives the largest uintmax_t,
    // which differs from the table size. So the table is built only when the cached copy is absent
    // or incomplete.
    if (std::filesystem::file_size(cached, ec) != static_cast<uintmax_t>(kLabTableSize)) {
      // The table is built in a folder named after the process and then renamed into place. Test
      // processes running side by side therefore don't write into one file, and none finds a
      // half-written table under the cached name.
      const std::string own = cached + "." + std::to_string(::getpid()) + "/";
      std::filesystem::create_directories(own, ec);
      create_lab_lookup_table(own);
      std::filesystem::rename(own + kLabTableFile, cached, ec);
      std::filesystem::remove_all(own, ec);
    }
    std::filesystem::copy_file(cached, dir_.path() / kLabTableFile, ec);
    std::filesystem::current_path(dir_.path());
  }
  // This body runs before dir_ is destroyed, so the process has left the temporary folder by the
  // time that goes.
  ~InTableFolder() { std::filesystem::current_path(old_); }
  tavrin::test::TempDir dir_;

 private:
  std::filesystem::path old_;
};

}  // namespace

class Merge : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    merge = MergeScript();
  }
  // A surface of the words, one row.
  rt::Surface row(const std::vector<uint32_t>& px) {
    // The buffer only carries the words into the surface and is deleted here; the surface is the
    // caller's to free.
    rt::Buffer b = buffer(int64_t(px.size()) * 4);
    for (size_t i = 0; i < px.size(); ++i) set_word(b, int64_t(i), px[i]);
    rt::Surface s = rt::surface_create(int(px.size()), 1);
    rt::buffer_set_surface(b, s, 0);
    rt::buffer_delete(b);
    return s;
  }
  // Reads a surface back as words in the layout that row() writes. The buffer has room for one row
  // only, so the surface must be one pixel high.
  std::vector<uint32_t> pixels(rt::Surface s) {
    const int n = rt::surface_get_width(s);
    rt::Buffer b = buffer(4 * n);
    rt::buffer_get_surface(b, s, 0);
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(word(b, i));
    rt::buffer_delete(b);
    return out;
  }
};

TEST_F(Merge, TheSliderValueMapsOntoTheThreshold) {
  ext_merge_similar_colors.bind(&recorded_merge);
  const struct {
    // The cases lie on one line, 1 + (value - 1) * 24 / 99: 100 gives 25 and 0 gives 1 - 24/99 =
    // 25/33. Values below 1 follow the same line and are not clamped.
    double value, threshold;
  } cases[] = {{1, 1}, {100, 25}, {0.13, 217.0 / 275}, {0, 25.0 / 33}};
  rt::Surface s = row({0xFF0000FF});
  const std::vector<uint32_t> before = pixels(s);
  const Live live;
  for (const auto& k : cases) {
    image_capture_merge_colors(control.lib, s, k.value);
    EXPECT_NEAR(merge.threshold, k.threshold, 1e-12) << k.value;
  }
  EXPECT_EQ(pixels(s), before);  // refused: unchanged
  EXPECT_EQ(Live(), live);
  rt::surface_free(s);
}

TEST_F(Merge, NearOpaqueColoursMergeAndOthersStay) {
  ext_merge_similar_colors.bind(&MergeSimilarColors);
  const InTableFolder folder;
  // The two reds differ by one in the lowest byte. `half` has the same colour bytes as nearRed, so
  // only its alpha of 0x80 can keep it out of the group.
  const uint32_t red = 0xFF1010C8, nearRed = 0xFF1010C9, half = 0x801010C9, blue = 0xFFC81010;
  rt::Surface s = row({red, red, nearRed, half, blue});
  image_capture_merge_colors(control.lib, s, 10);
  const std::vector<uint32_t> out = pixels(s);
  EXPECT_EQ(out[2], out[0]);  // one group, its mean colour
  EXPECT_EQ(out[3], half);    // not opaque: untouched
  EXPECT_EQ(out[4], blue);
  rt::surface_free(s);

  rt::Surface one = row({red, red});
  image_capture_merge_colors(control.lib, one, 100);
  EXPECT_EQ(pixels(one), (std::vector<uint32_t>{red, red}));
  rt::surface_free(one);

  rt::Surface clear = row({half, 0});
  image_capture_merge_colors(control.lib, clear, 100);  // no opaque pixel: refused
  EXPECT_EQ(pixels(clear), (std::vector<uint32_t>{half, 0}));
  rt::surface_free(clear);
}

TEST_F(Merge, WithoutTheLookupTableThePreviewKeepsItsColours) {
  ext_merge_similar_colors.bind(&MergeSimilarColors);
  const tavrin::test::TempDir empty;
  const std::filesystem::path old = std::filesystem::current_path();
  // The real merge is bound, but the current folder holds no table. The same two colours merge at
  // 10 in the test above, so unchanged pixels at 100 come from the refusal and not from a low
  // threshold.
  std::filesystem::current_path(empty.path());
  rt::Surface s = row({0xFF1010C8, 0xFF1010C9});
  image_capture_merge_colors(control.lib, s, 100);
  // Goes back before the check and before `empty` is destroyed, so later tests don't start in a
  // folder that is gone.
  std::filesystem::current_path(old);
  EXPECT_EQ(pixels(s), (std::vector<uint32_t>{0xFF1010C8, 0xFF1010C9}));
  rt::surface_free(s);
}
