// The raw-buffer cache and the one-call compression of layer buffers.
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/layer_buffers.hpp"
#include "rt/gfx_frame.hpp"
#include "image_fixture.hpp"

using namespace tavrin;

namespace {

// What a fake CompressBuffers saw, and what it answers.
struct FakeCompress {
  // Header values of the latest request.
  uint32_t blockBytes = 0, version = 0, mode = 0, count = 0;
  // These grow with each record of each call, so a test that compares them relies on starting from
  // an empty fake.
  std::vector<uint64_t> sourceBytes, capacity;
  int calls = 0;
  // Counted by counting_compress, which passes the request on; calls belongs to failing_compress.
  int realCalls = 0;
} fake;

// Stands in for the compressor: copies what the request block asks for into fake, fills in a
// status and an error for each record, and reports failure without producing output.
double failing_compress(void* request) {
  auto* p = static_cast<uint8_t*>(request);
  // memcpy reads the fields from raw bytes without relying on their alignment.
  auto u32 = [&](int64_t at) {
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
  };
  auto u64 = [&](int64_t at) {
    uint64_t v;
    std::memcpy(&v, p + at, 8);
    return v;
  };
  ++fake.calls;
  fake.blockBytes = u32(TAVRIN_COMPRESS_REQUEST_HEADER_BYTES);
  fake.version = u32(TAVRIN_COMPRESS_REQUEST_VERSION);
  fake.mode = u32(TAVRIN_COMPRESS_REQUEST_MODE);
  fake.count = u32(TAVRIN_COMPRESS_REQUEST_COUNT);
  for (uint32_t j = 0; j < fake.count; ++j) {
    // Records follow the header back to back: with a 16-byte header and 48-byte records, record 1
    // starts at 64.
    const int64_t at = TAVRIN_COMPRESS_REQUEST_SIZE + int64_t{TAVRIN_COMPRESS_RECORD_SIZE} * j;
    fake.sourceBytes.push_back(u64(at + TAVRIN_COMPRESS_RECORD_SOURCE_BYTES));
    fake.capacity.push_back(u64(at + TAVRIN_COMPRESS_RECORD_CAPACITY));
    // Differs per record, so a message that mixes them up shows: record 0 gets -2 and 7, record 1
    // gets -3 and 8.
    const int32_t status = -2 - static_cast<int32_t>(j);
    const uint32_t error = 7 + j;
    std::memcpy(p + at + TAVRIN_COMPRESS_RECORD_STATUS, &status, 4);
    std::memcpy(p + at + TAVRIN_COMPRESS_RECORD_ERROR, &error, 4);
  }
  return -1;
}

// Does the real work, so callers get valid output while the calls are counted.
double counting_compress(void* request) {
  ++fake.realCalls;
  return CompressBuffers(request);
}

// The bytes repeat every 7, which makes the buffer compress well; the round-trip test depends on
// that.
rt::Buffer bytes_buffer(int64_t n, uint8_t seed) {
  rt::Buffer b = rt::buffer_create(n, rt::buffer_fixed, 1);
  for (int64_t i = 0; i < n; ++i) rt::buffer_poke(b, i, rt::buffer_u8, static_cast<uint8_t>(seed + i % 7));
  return b;
}

}  // namespace

class LayerBuffers_ : public ImageTabTest {
 protected:
  // The base class binds the real compressor, so a test binds its fake afterwards. fake outlives a
  // single test and has to be emptied here.
  void SetUp() override {
    ImageTabTest::SetUp();
    fake = {};
  }
};

TEST_F(LayerBuffers_, FailedCallNamesInputPositionsAndFreesEverythingItMade) {
  ext_compress_buffers.bind(&failing_compress);
  rt::Buffer a = bytes_buffer(40, 1), c = bytes_buffer(12, 2);
  // Constructing LiveCounts takes the snapshot. It comes after the inputs are made, so an equal
  // count later means only the call's own buffers are gone.
  const LiveCounts before;
  auto r = image_decompress_compress_buffers({a, rt::Buffer::none(), c}, true);
  EXPECT_FALSE(r.has_value());
  // The empty middle input gets no record: two records make 16 + 48 * 2 = 112 bytes. The message
  // still counts it, so record 1 is reported as buffer 2.
  EXPECT_EQ(fake.blockBytes, 16u + 48u * 2);
  EXPECT_EQ(fake.version, 1u);
  EXPECT_EQ(fake.mode, 1u);
  EXPECT_EQ(fake.count, 2u);
  EXPECT_EQ(fake.sourceBytes, (std::vector<uint64_t>{40, 12}));
  // Each output gets its source size plus 24 bytes: 40 + 24 and 12 + 24.
  EXPECT_EQ(fake.capacity, (std::vector<uint64_t>{64, 36}));
  ASSERT_EQ(debug.size(), 1u);
  EXPECT_EQ(debug[0],
            "CompressBuffers failed. DLL result: -1\nBuffer 0: status -2, Windows error 7\nBuffer 2: status -3, "
            "Windows error 8");
  EXPECT_EQ(LiveCounts(), before);
  // The inputs still belong to the caller, also after a failure.
  EXPECT_TRUE(rt::buffer_exists(a) && rt::buffer_exists(c));
  rt::buffer_delete(a);
  rt::buffer_delete(c);
}

TEST_F(LayerBuffers_, NothingToDoAndUnboundBothFail) {
  struct Case {
    const char* name;
    bool bound;
    std::vector<rt::Buffer> input;
  };
  rt::Buffer a = bytes_buffer(8, 3);
  const Case cases[] = {{"all none", true, {rt::Buffer::none(), rt::Buffer::none(), rt::Buffer::none()}},
                        {"empty", true, {}},
                        {"unbound", false, {a}}};
  for (const Case& k : cases) {
    // Each case must log exactly one line, and after the loop only the line of the last case is
    // left for the full comparison.
    debug.clear();
    ext_compress_buffers.bind(k.bound ? &CompressBuffers : nullptr);
    const LiveCounts before;
    EXPECT_FALSE(image_decompress_compress_buffers(k.input, true).has_value()) << k.name;
    ASSERT_EQ(debug.size(), 1u) << k.name;
    // Searching backwards from position 0 tests for a prefix.
    EXPECT_EQ(debug[0].rfind("CompressBuffers failed. DLL result: -1", 0), 0u) << k.name;
    EXPECT_EQ(LiveCounts(), before) << k.name;
  }
  // With nothing bound no one wrote a status, so the record shows zeros.
  EXPECT_EQ(debug[0], "CompressBuffers failed. DLL result: -1\nBuffer 0: status 0, Windows error 0");
  rt::buffer_delete(a);
}

TEST_F(LayerBuffers_, RoundTripSizesOutputsToTheReportedBytes) {
  rt::Buffer a = bytes_buffer(100000, 4), c = bytes_buffer(333, 9);
  auto packed = image_decompress_compress_buffers({a, rt::Buffer::none(), c}, true);
  ASSERT_TRUE(packed.has_value());
  ASSERT_EQ(packed->size(), 3u);
  // An empty input keeps its place in the result, so positions still match the layers.
  EXPECT_TRUE((*packed)[1].is_none());
  for (int i : {0, 2}) {
    const rt::Buffer p = (*packed)[i];
    // The output is cut down to the bytes actually used instead of staying at full capacity.
    EXPECT_EQ(rt::buffer_get_size(p), rt::buffer_get_used_size(p));
    EXPECT_LE(rt::buffer_get_size(p), rt::buffer_get_size(i == 0 ? a : c) + 24);
  }
  EXPECT_LT(rt::buffer_get_size((*packed)[0]), 100000);  // a repeating pattern shrinks
  auto raw = image_decompress_compress_buffers(*packed, false);
  ASSERT_TRUE(raw.has_value());
  // Fatal on purpose: with different sizes the memcmp below could read past a buffer.
  for (int i : {0, 2}) {
    const rt::Buffer src = i == 0 ? a : c;
    ASSERT_EQ(rt::buffer_get_size((*raw)[i]), rt::buffer_get_size(src));
    EXPECT_EQ(std::memcmp(rt::buffer_get_address((*raw)[i]), rt::buffer_get_address(src),
                          static_cast<size_t>(rt::buffer_get_size(src))),
              0);
  }
  // The returned buffers, packed and raw, are the caller's to delete.
  for (auto* list : {&*packed, &*raw})
    for (rt::Buffer b : *list)
      if (!b.is_none()) rt::buffer_delete(b);
  rt::buffer_delete(a);
  rt::buffer_delete(c);
}

TEST_F(LayerBuffers_, CacheFillsOnceFromTheCurrentStep) {
  // 3 x 2 pixels of 4 bytes, matching the size recorded in the entry below.
  rt::Buffer main = bytes_buffer(4 * 3 * 2, 5);
  auto packed = image_decompress_compress_buffers({main, rt::Buffer::none(), rt::Buffer::none()}, true);
  ASSERT_TRUE(packed.has_value());
  ImageUndoEntry entry;
  entry.main_width = 3;
  entry.main_height = 2;
  entry.buffs[0] = (*packed)[0];
  tab().listImageCompressedUndoRedo.push_back(std::move(entry));
  tab().imageUndoRedoIndex = 0;

  // Bound after the packing above, so only the unpacking done by the cache is counted.
  ext_compress_buffers.bind(&counting_compress);
  const LayerBuffers first = image_get_current_buffers(tab());
  // Must come from the cache: one real call in total and the same buffer handles.
  const LayerBuffers second = image_get_current_buffers(tab());
  EXPECT_EQ(fake.realCalls, 1);
  EXPECT_EQ(first, second);
  EXPECT_FALSE(first[0].is_none());
  EXPECT_TRUE(first[1].is_none() && first[2].is_none());
  // The last pixel of the layer, (2, 1) in a row width of 3.
  EXPECT_EQ(pixel(first[0], 3, 2, 1), pixel(main, 3, 2, 1));

  image_clear_current_buffers(tab());
  EXPECT_FALSE(rt::buffer_exists(first[0]));
  // Clearing an empty cache is allowed and leaves the map null.
  image_clear_current_buffers(tab());
  EXPECT_EQ(tab().mapImageCurrentBuffs, nullptr);
  rt::buffer_delete(main);
}

TEST_F(LayerBuffers_, NoStepOrAFailedOrDamagedStepGivesNothingToRead) {
  const LayerBuffers none{rt::Buffer::none(), rt::Buffer::none(), rt::Buffer::none()};
  EXPECT_EQ(image_get_current_buffers(tab()), none);  // index -1: no entry is looked up

  rt::Buffer main = bytes_buffer(4 * 3 * 2, 6);
  auto packed = image_decompress_compress_buffers({main, rt::Buffer::none(), rt::Buffer::none()}, true);
  ASSERT_TRUE(packed.has_value());
  ImageUndoEntry entry;
  entry.main_width = 3;
  // 3 x 3 pixels would need 36 bytes, but the packed data unpacks to 24.
  entry.main_height = 3;  // recorded size disagrees with the frame
  entry.buffs[0] = (*packed)[0];
  tab().listImageCompressedUndoRedo.push_back(std::move(entry));
  tab().imageUndoRedoIndex = 0;
  // Taken with the entry already in the history, so equal counts show that the rejected raw
  // buffers were freed.
  const LiveCounts before;
  debug.clear();
  EXPECT_EQ(image_get_current_buffers(tab()), none);
  EXPECT_EQ(tab().mapImageCurrentBuffs, nullptr);
  EXPECT_EQ(debug.size(), 1u);
  EXPECT_EQ(LiveCounts(), before);

  ext_compress_buffers.bind(&failing_compress);
  debug.clear();
  // The map stayed null after the first failure, so this call tries to unpack again and meets the
  // failing compressor.
  EXPECT_EQ(image_get_current_buffers(tab()), none);
  EXPECT_EQ(tab().mapImageCurrentBuffs, nullptr);
  EXPECT_EQ(debug.size(), 1u);
  EXPECT_EQ(LiveCounts(), before);
  rt::buffer_delete(main);
}

namespace {

constexpr int64_t kBlock = 64 * 1024;

// `bytes` bytes from a mapping of their own, so that blocks can be made
// read-only: a write to one the copy should have left alone then faults.
struct Mapped {
  // Rounds up to whole blocks, as protection works on whole pages: 300 bytes take one block, 2 *
  // kBlock + 100 take three.
  explicit Mapped(int64_t bytes) : size((bytes + kBlock - 1) / kBlock * kBlock) {
    p = static_cast<uint8_t*>(::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE,
                                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  }
  ~Mapped() { ::munmap(p, static_cast<size_t>(size)); }
  // From here on a write anywhere in this block ends the test program, which is how an unneeded
  // write is noticed.
  void read_only(int64_t block) { ::mprotect(p + block * kBlock, kBlock, PROT_READ); }
  uint8_t* p;
  int64_t size;
};

}  // namespace

// A copy between layers writes only the 64 KiB blocks whose bytes differ and
// leaves the rest as they are (an empty layer onto an empty or a new one
// writes nothing), ending with the source's bytes wherever the differences
// lie, the last block a short one included.
TEST(CopyChangedBlocks, WritesOnlyTheBlocksThatDifferAndEndsWithTheSource) {
  struct Case {
    const char* what;
    int64_t bytes;
    std::vector<int64_t> changed;  // offsets of the bytes that differ
  } cases[] = {
      {"nothing differs", 3 * kBlock, {}},
      {"one byte of a middle block", 3 * kBlock, {kBlock + 17}},
      {"the first and the last byte", 3 * kBlock, {0, 3 * kBlock - 1}},
      {"the last byte of a short last block", 2 * kBlock + 100, {2 * kBlock + 99}},
      {"a block's last byte and the next one's first", 4 * kBlock, {2 * kBlock - 1, 2 * kBlock}},
      {"less than a block", 300, {5}},
      {"no bytes", 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> from(static_cast<size_t>(c.bytes));
    // The values repeat every 251 bytes, which does not divide the block size, so a copy taken
    // from the wrong block would not match.
    for (int64_t i = 0; i < c.bytes; ++i) from[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 % 251);
    // At least one byte, because mmap refuses a length of 0.
    Mapped to(std::max<int64_t>(c.bytes, 1));
    // An empty vector may hand out a null pointer, which memcpy must not be given.
    if (!from.empty()) std::memcpy(to.p, from.data(), from.size());
    std::vector<bool> differs(static_cast<size_t>(to.size / kBlock), false);
    for (const int64_t at : c.changed) {
      // XOR with a value other than zero changes the byte whatever it was.
      from[static_cast<size_t>(at)] ^= 0x5A;
      // Offset 2 * kBlock - 1 falls in block 1 and 2 * kBlock in block 2, so that case leaves two
      // blocks writable.
      differs[static_cast<size_t>(at / kBlock)] = true;
    }
    // Has to come after the destination is filled, or the filling itself would fault.
    for (size_t b = 0; b < differs.size(); ++b)
      if (!differs[b]) to.read_only(static_cast<int64_t>(b));
    copy_changed_blocks(from.data(), to.p, c.bytes);
    EXPECT_TRUE(std::equal(from.begin(), from.end(), to.p)) << c.what;
  }
}

// The copies between a layer's surface and its pixel copy that write only
// changed blocks leave the same bytes as the runtime's whole copies, and a
// buffer not of the surface's size goes through those copies.
TEST_F(LayerBuffers_, CopiesOfChangedBlocksGiveWhatWholeCopiesGive) {
  constexpr int w = 300, h = 120;  // over two blocks
  // 300 * 120 * 4 = 144000 bytes: two full blocks of 65536 and a short one of 12928.
  const int64_t bytes = layer_bytes(w, h);
  const rt::Surface surface = rt::surface_create(w, h);
  const rt::Buffer pattern = bytes_buffer(bytes, 3);
  rt::buffer_set_surface(pattern, surface, 0);

  const rt::Buffer fresh = rt::buffer_create(bytes, rt::buffer_fixed, 1);
  buffer_get_surface_changes(fresh, surface);
  EXPECT_EQ(std::memcmp(rt::buffer_get_read_address(fresh), rt::buffer_get_read_address(pattern),
                        static_cast<size_t>(bytes)),
            0);

  // Eight bytes too many, so the sizes differ and the whole copy is used; only the part that holds
  // pixels is compared.
  const rt::Buffer larger = rt::buffer_create(bytes + 8, rt::buffer_fixed, 1);
  buffer_get_surface_changes(larger, surface);
  EXPECT_EQ(std::memcmp(rt::buffer_get_read_address(larger), rt::buffer_get_read_address(pattern),
                        static_cast<size_t>(bytes)),
            0);

  // One change in the short last block and one in the first, with the middle block equal.
  rt::buffer_poke(fresh, bytes - 1, rt::buffer_u8, 0xEE);
  rt::buffer_poke(fresh, 5, rt::buffer_u8, 0xEF);
  buffer_set_surface_changes(fresh, surface);
  EXPECT_EQ(std::memcmp(rt::surface_get_read_address(surface), rt::buffer_get_read_address(fresh),
                        static_cast<size_t>(bytes)),
            0);
  // The same bytes again change nothing a frame draws from; a byte in the
  // last block does.
  const uint64_t drawnFrom = rt::gfx::inputs_version();
  buffer_set_surface_changes(fresh, surface);
  EXPECT_EQ(rt::gfx::inputs_version(), drawnFrom);
  rt::buffer_poke(fresh, bytes - 2, rt::buffer_u8, 0xED);
  buffer_set_surface_changes(fresh, surface);
  EXPECT_NE(rt::gfx::inputs_version(), drawnFrom);
  EXPECT_EQ(std::memcmp(rt::surface_get_read_address(surface), rt::buffer_get_read_address(fresh),
                        static_cast<size_t>(bytes)),
            0);

  // A surface copy onto a layer holding the same bytes leaves them; one of
  // other bytes or of another size is copied.
  const rt::Surface same = rt::surface_create(w, h), other = rt::surface_create(w, h),
                    smaller = rt::surface_create(w, h - 1);
  // Makes this surface equal to the source, while the next one is fresh and the third is a row
  // shorter.
  rt::buffer_set_surface(fresh, same, 0);
  surface_copy_changes(same, surface);
  surface_copy_changes(other, surface);
  surface_copy_changes(smaller, surface);
  for (const rt::Surface s : {same, other})
    EXPECT_EQ(std::memcmp(rt::surface_get_read_address(s), rt::surface_get_read_address(surface),
                          static_cast<size_t>(bytes)),
              0);
  // Rows have the same width, so the smaller surface must equal the first h - 1 rows of the source
  // byte for byte.
  EXPECT_EQ(std::memcmp(rt::surface_get_read_address(smaller), rt::surface_get_read_address(surface),
                        static_cast<size_t>(layer_bytes(w, h - 1))),
            0);
  for (const rt::Buffer b : {pattern, fresh, larger}) rt::buffer_delete(b);
  for (const rt::Surface s : {surface, same, other, smaller}) rt::surface_free(s);
}
