// The image project file: exact bytes, round trips, the reader's reasons in
// their order and one refusal per settings rule.
#include <gtest/gtest.h>

#include <cmath>

#include "file_bytes.hpp"
#include "lib/owned.hpp"
#include "project/chunk_file.hpp"
#include "project/image_file.hpp"
#include "rt/buffer.hpp"
#include "../../support/temp_dir.hpp"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The limit is inclusive: a file of this version is read, and one of kNewest + 1 is refused as
// newer.
constexpr uint32_t kNewest = 20205;
// Settings for a 2 x 2 chart, with the quarter layer at twice and the back-stitch layer at eight
// times its side.
const std::string kJson2x2 =
    R"({"mouse_LR_colors":[255,65280],"dropper_colors":[1,2],"toggle_grid":true,"main_dim":[2,2],"part_dim":[4,4],"back_dim":[16,16]})";

// The chunk sizes come from w and h and not from the JSON, so a test can pass settings that
// disagree with the pixels.
Bytes valid_file(const std::string& json = kJson2x2, int w = 2, int h = 2) {
  Bytes b = header("EDIT", kNewest);
  put_chunk(b, "JSON", text_bytes(json));
  put_chunk(b, "MAIN", pixels(w, h, 0xFF0000FF));
  put_chunk(b, "PART", pixels(2 * w, 2 * h));
  put_chunk(b, "BACK", pixels(8 * w, 8 * h));
  return b;
}

// Returns the reader's reason, empty when the file was accepted. The contents are handed over even
// after a refusal, so check the reason before using them.
std::string read(const Bytes& b, ImageFileContents* out = nullptr) {
  ImageFileContents c;
  std::string why = image_read_file(b, kNewest, c);
  if (out) *out = std::move(c);
  return why;
}

}  // namespace

TEST(ImageFile, WritesTheGoldenBytesOfASmallTab) {
  Owned<rt::Buffer> main = buffer_from_bytes(pixels(1, 1, 0xFF112233));
  ImageSaveRequest r;
  r.buffMain = main;
  // Only the main layer is set. The other two keep their defaults, which the file shows as sizes
  // of -1.
  r.mainWidth = r.mainHeight = 1;
  r.colorRecLeft = 255;
  r.colorRecRight = 16777215;
  r.dropperColors = {};
  Owned<rt::Buffer> file = image_file_bytes(r);
  const std::string json =
      R"({"mouse_LR_colors":[255,16777215],"dropper_colors":[],"toggle_grid":false,"main_dim":[1,1],"part_dim":[-1,-1],"back_dim":[-1,-1]})";
  Bytes want = header("EDIT", program_file_version());
  put_chunk(want, "JSON", text_bytes(json));
  // Pixels are stored low byte first, so 0xFF112233 becomes 33 22 11 FF.
  put_chunk(want, "MAIN", {0x33, 0x22, 0x11, 0xFF});
  // A layer without a buffer still gets its chunk, with length zero, and the reader turns that
  // back into no buffer.
  put_chunk(want, "PART", {});
  put_chunk(want, "BACK", {});
  const Bytes got = buffer_bytes(file);
  // The header is "EDIT" with its zero byte plus a 4-byte version. Each chunk costs 9 bytes
  // besides its data: a 4-letter tag, a zero byte and a 4-byte size.
  EXPECT_EQ(got.size(), 5u + 4 + (9 + json.size()) + (9 + 4) + 9 + 9);
  EXPECT_EQ(got, want);
  ImageFileContents c;
  ASSERT_EQ(image_read_file(got, program_file_version(), c), "");
  EXPECT_EQ(c.meta.colourLeft, 255);
  EXPECT_TRUE(c.meta.dropperColors.empty());
  EXPECT_TRUE(c.buff_partial_stitch.is_none());
  EXPECT_TRUE(c.buff_back_stitch.is_none());
}

TEST(ImageFile, RoundTripsEveryField) {
  Owned<rt::Buffer> main = buffer_from_bytes(pixels(2, 2, 0xFF0000FF)), part = buffer_from_bytes(pixels(4, 4, 7)),
                    back = buffer_from_bytes(pixels(16, 16, 9));
  // The values are set by position: three buffers, the grid flag, width and height for each layer,
  // left and right colour, then the dropper colours. The layers and the two colours all differ, so
  // a swap would show.
  ImageSaveRequest r{main, part, back, true, 2, 2, 4, 4, 16, 16, 0x123456, 0x654321, {1, 2, 3}};
  Owned<rt::Buffer> file = image_file_bytes(r);
  ImageFileContents c;
  ASSERT_EQ(read(buffer_bytes(file), &c), "");
  EXPECT_TRUE(c.meta.toggleGrid);
  EXPECT_EQ(c.meta.colourLeft, 0x123456);
  EXPECT_EQ(c.meta.colourRight, 0x654321);
  EXPECT_EQ(c.meta.dropperColors, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(buffer_bytes(c.buff_main_stitch), pixels(2, 2, 0xFF0000FF));
  EXPECT_EQ(buffer_bytes(c.buff_partial_stitch), pixels(4, 4, 7));
  EXPECT_EQ(buffer_bytes(c.buff_back_stitch), pixels(16, 16, 9));
}

TEST(ImageFile, GivesTheReasonsInTheirOrder) {
  // Starts each case from a bare 9-byte header, to which the case adds its own bytes.
  auto with = [](auto edit) {
    Bytes b = header("EDIT", kNewest);
    edit(b);
    return b;
  };
  // The earliest failing check gives the reason. Length comes first, so the newer-version case
  // adds a tenth byte to reach the version check, and "EDIT2" is long enough to reach the magic.
  // In the chunk past the end, the size says 3 but only 2 bytes follow. An empty MAIN counts as
  // missing, and a repeated CMPL is passed over as an unknown tag.
  struct Case {
    const char* name;
    Bytes bytes;
    std::string reason;
  } cases[] = {
      {"nine bytes", header("EDIT", kNewest), kReasonTooShort},
      {"ten bytes, no chunks", with([](Bytes& b) { b.push_back(0); }), kReasonMissingJsonOrMain},
      {"wrong magic", header("EDIT2", kNewest), kReasonWrongMagic},
      {"build magic", header("BUILD", kNewest), kReasonWrongMagic},
      {"newer version", [] { Bytes b = header("EDIT", kNewest + 1); b.push_back(0); return b; }(), kReasonNewerVersion},
      {"chunk size missing", with([](Bytes& b) { put_text(b, "JSON"); b.push_back(1); }), kReasonChunkSizeMissing},
      {"chunk past end", with([](Bytes& b) { put_text(b, "JSON"); put_u32(b, 3); b.push_back('{'); b.push_back('}'); }),
       kReasonChunkPastEnd},
      {"duplicate JSON", with([](Bytes& b) { put_chunk(b, "JSON", text_bytes("{}")); put_chunk(b, "JSON", text_bytes("{}")); }),
       kReasonDuplicateJson},
      {"bad JSON", with([](Bytes& b) { put_chunk(b, "JSON", text_bytes("{\"a\":")); }), kReasonBadJson},
      {"empty JSON", with([](Bytes& b) { put_chunk(b, "JSON", {}); }), kReasonBadJson},
      {"duplicate MAIN", with([](Bytes& b) { put_chunk(b, "MAIN", {1}); put_chunk(b, "MAIN", {1}); }), "duplicate MAIN"},
      {"duplicate PART", with([](Bytes& b) { put_chunk(b, "PART", {1}); put_chunk(b, "PART", {1}); }), "duplicate PART"},
      {"duplicate BACK", with([](Bytes& b) { put_chunk(b, "BACK", {1}); put_chunk(b, "BACK", {1}); }), "duplicate BACK"},
      {"empty MAIN", with([](Bytes& b) { put_chunk(b, "JSON", text_bytes(kJson2x2)); put_chunk(b, "MAIN", {}); }),
       kReasonMissingJsonOrMain},
      {"CMPL is not an image chunk",
       with([](Bytes& b) { put_chunk(b, "CMPL", {1}); put_chunk(b, "CMPL", {1}); }), kReasonMissingJsonOrMain},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.bytes), c.reason) << c.name;
}

TEST(ImageFile, AcceptsWhatTheContainerAllows) {
  Bytes trailing = valid_file();
  // Seven zero bytes after the last chunk do not make the file unreadable.
  trailing.insert(trailing.end(), 7, 0);
  Bytes unknown = header("EDIT", kNewest);
  put_chunk(unknown, "NOTE", {1, 2, 3});
  Bytes second_main = header("EDIT", kNewest);
  put_chunk(second_main, "JSON", text_bytes(kJson2x2));
  // An empty MAIN does not count as the first one, so the next MAIN is not a duplicate and its
  // pixels are the ones kept.
  put_chunk(second_main, "MAIN", {});
  put_chunk(second_main, "MAIN", pixels(2, 2, 5));
  Bytes rest = valid_file();
  // Skips the 9-byte header of the valid file, so that its chunks follow the unknown NOTE chunk
  // under a single header.
  unknown.insert(unknown.end(), rest.begin() + 9, rest.end());
  Bytes same_version = valid_file();
  Bytes old_version = valid_file();
  // The version starts at byte 5, after "EDIT" and its zero, low byte first. The upper two bytes
  // are already zero, so this makes it version 1.
  old_version[5] = 1, old_version[6] = 0;
  Bytes json_zero = header("EDIT", kNewest);
  // The settings text ends at its first zero byte, and what follows is ignored. The zero is added
  // as a one-character string because a literal would stop there.
  put_chunk(json_zero, "JSON", text_bytes(kJson2x2 + std::string(1, '\0') + "junk"));
  // This file has no PART or BACK chunk at all and is still accepted.
  put_chunk(json_zero, "MAIN", pixels(2, 2));
  for (const Bytes* b : {&trailing, &unknown, &second_main, &same_version, &old_version, &json_zero})
    EXPECT_EQ(read(*b), "") << (b - &trailing);
  ImageFileContents c;
  ASSERT_EQ(read(second_main, &c), "");
  EXPECT_EQ(buffer_bytes(c.buff_main_stitch), pixels(2, 2, 5));
}

TEST(ImageFile, RefusesSettingsThatBreakARule) {
  const std::string base_keys[] = {R"("mouse_LR_colors":[255,65280])", R"("dropper_colors":[1,2])", R"("toggle_grid":true)",
                                   R"("main_dim":[2,2])", R"("part_dim":[4,4])", R"("back_dim":[16,16])"};
  // Builds the settings object with one of the six entries swapped for another text. An empty text
  // leaves the entry out, and an index of -1 changes nothing.
  auto object = [&](int replace, const std::string& with) {
    std::string s = "{";
    for (int i = 0; i < 6; ++i) {
      const std::string& item = i == replace ? with : base_keys[i];
      if (item.empty()) continue;
      // The size is above 1 once an entry follows the brace, so the commas stay right even when
      // the first entry is left out.
      if (s.size() > 1) s += ",";
      s += item;
    }
    return s + "}";
  };
  // The key is an index into base_keys. 16777216 is one above the largest 24-bit colour, while
  // 1e999 does not fit a double and so fails as bad JSON before any setting is checked. 65536 x
  // 32768 has two valid sides, but their product, 2^31, is refused. [3,2] is a valid size and
  // fails only against the 4 pixels in MAIN.
  struct Case {
    int key;
    std::string value;
    std::string reason;
  } cases[] = {
      {0, "", R"(bad settings: "mouse_LR_colors")"},
      {0, R"("mouse_LR_colors":[255])", R"(bad settings: "mouse_LR_colors")"},
      {0, R"("mouse_LR_colors":[255,16777216])", R"(bad settings: "mouse_LR_colors")"},
      {0, R"("mouse_LR_colors":[-1,0])", R"(bad settings: "mouse_LR_colors")"},
      {0, R"("mouse_LR_colors":[1.5,0])", R"(bad settings: "mouse_LR_colors")"},
      {0, R"("mouse_LR_colors":[1e999,0])", kReasonBadJson},
      {1, R"("dropper_colors":{"a":1})", R"(bad settings: "dropper_colors")"},
      {1, R"("dropper_colors":["red"])", R"(bad settings: "dropper_colors")"},
      {2, R"("toggle_grid":1)", R"(bad settings: "toggle_grid")"},
      {3, R"("main_dim":[0,2])", R"(bad settings: "main_dim")"},
      {3, R"("main_dim":[2.5,2])", R"(bad settings: "main_dim")"},
      {3, R"("main_dim":[65536,32768])", R"(bad settings: "main_dim")"},
      {3, R"("main_dim":[2,2,2])", R"(bad settings: "main_dim")"},
      {3, R"("main_dim":[3,2])", "MAIN does not match \"main_dim\""},
      {4, R"("part_dim":"4x4")", R"(bad settings: "part_dim")"},
      {5, "", R"(bad settings: "back_dim")"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(valid_file(object(c.key, c.value))), c.reason) << c.value;
  // An array is valid JSON but has no keys, so the refusal names the first setting that is looked
  // up.
  EXPECT_EQ(read(valid_file("[1,2]")), R"(bad settings: "mouse_LR_colors")");
  EXPECT_EQ(read(valid_file(object(-1, ""))), "");
}

// A layer of several MiB is read from disk without writing its empty pages:
// every byte still comes back, whether it lies alone in an empty stretch, at
// a page's edge, at the layer's ends or in a stretch full of stitches; and
// the tab saved again as it was read (as a restored tab is on the way out)
// writes the same file, its empty pages read as zeros.
TEST(ImageFile, ALargeLayerReadFromDiskKeepsEveryByte) {
  constexpr int kSide = 130;  // a back-stitch layer of 1040 x 1040 pixels, above 4 MiB
  const int64_t bytes = int64_t{8 * kSide} * 8 * kSide * 4;
  Bytes back(static_cast<size_t>(bytes), 0);
  // The positions are the layer's first and last byte, the two sides of a 4096-byte page edge, and
  // two lonely bytes from 2 MiB on. The value is at % 251 + 1, so it is never zero: 4095 gives 80
  // and 4096 gives 81.
  for (int64_t at : {int64_t{0}, int64_t{4095}, int64_t{4096}, int64_t{2} << 20, (int64_t{2} << 20) + 12345, bytes - 1})
    back[static_cast<size_t>(at)] = static_cast<uint8_t>(at % 251 + 1);
  // Every eighth byte from 3 MiB to 4 MiB gets a value from 1 to 7, so each page there holds data.
  // The stretch ends before the layer does, at 4326400 bytes.
  for (int64_t at = int64_t{3} << 20; at < (int64_t{3} << 20) + (int64_t{1} << 20); at += 8)
    back[static_cast<size_t>(at)] = static_cast<uint8_t>(at % 7 + 1);  // a dense stretch
  Owned<rt::Buffer> main = buffer_from_bytes(pixels(kSide, kSide, 0xFF0000FF)),
                    part = buffer_from_bytes(pixels(2 * kSide, 2 * kSide, 7)), layer = buffer_from_bytes(back);
  ImageSaveRequest r{main, part, layer, false, kSide, kSide, 2 * kSide, 2 * kSide, 8 * kSide, 8 * kSide, 0, 0, {}};
  TempDir dir;
  const std::string path = dir.file("large.tavr");
  ASSERT_TRUE(image_save_file(path, r));
  std::optional<ImageFileContents> c = image_load_file(path);
  // Stops the test here if loading failed, since the checks below look inside the optional.
  ASSERT_TRUE(c);
  EXPECT_EQ(buffer_bytes(c->buff_main_stitch), pixels(kSide, kSide, 0xFF0000FF));
  EXPECT_EQ(buffer_bytes(c->buff_partial_stitch), pixels(2 * kSide, 2 * kSide, 7));
  EXPECT_TRUE(buffer_bytes(c->buff_back_stitch) == back);

  const std::string again = dir.file("again.tavr");
  ImageSaveRequest same = r;
  // Saves from the loaded buffers and not from the originals, so pages the loader left unwritten
  // have to read as zeros. The contents in c must stay alive until this save is done.
  same.buffMain = c->buff_main_stitch, same.buffPart = c->buff_partial_stitch, same.buffBack = c->buff_back_stitch;
  ASSERT_TRUE(image_save_file(again, same));
  Owned<rt::Buffer> first = rt::buffer_load(path), second = rt::buffer_load(again);
  // Compares the two whole files, so the header, settings and chunk sizes have to match as well as
  // the pixels.
  EXPECT_TRUE(buffer_bytes(second) == buffer_bytes(first));
}
