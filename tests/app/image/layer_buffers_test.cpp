// The raw-buffer cache and the one-call compression of layer buffers.
#include <cstring>

#include "image/layer_buffers.hpp"
#include "image_fixture.hpp"

using namespace tavrin;

namespace {

// What a fake CompressBuffers saw, and what it answers.
struct FakeCompress {
  uint32_t blockBytes = 0, version = 0, mode = 0, count = 0;
  std::vector<uint64_t> sourceBytes, capacity;
  int calls = 0;
  int realCalls = 0;
} fake;

double failing_compress(void* request) {
  auto* p = static_cast<uint8_t*>(request);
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
    const int64_t at = TAVRIN_COMPRESS_REQUEST_SIZE + int64_t{TAVRIN_COMPRESS_RECORD_SIZE} * j;
    fake.sourceBytes.push_back(u64(at + TAVRIN_COMPRESS_RECORD_SOURCE_BYTES));
    fake.capacity.push_back(u64(at + TAVRIN_COMPRESS_RECORD_CAPACITY));
    const int32_t status = -2 - static_cast<int32_t>(j);
    const uint32_t error = 7 + j;
    std::memcpy(p + at + TAVRIN_COMPRESS_RECORD_STATUS, &status, 4);
    std::memcpy(p + at + TAVRIN_COMPRESS_RECORD_ERROR, &error, 4);
  }
  return -1;
}

double counting_compress(void* request) {
  ++fake.realCalls;
  return CompressBuffers(request);
}

rt::Buffer bytes_buffer(int64_t n, uint8_t seed) {
  rt::Buffer b = rt::buffer_create(n, rt::buffer_fixed, 1);
  for (int64_t i = 0; i < n; ++i) rt::buffer_poke(b, i, rt::buffer_u8, static_cast<uint8_t>(seed + i % 7));
  return b;
}

}  // namespace

class LayerBuffers_ : public ImageTabTest {
 protected:
  void SetUp() override {
    ImageTabTest::SetUp();
    fake = {};
  }
};

TEST_F(LayerBuffers_, FailedCallNamesInputPositionsAndFreesEverythingItMade) {
  ext_compress_buffers.bind(&failing_compress);
  rt::Buffer a = bytes_buffer(40, 1), c = bytes_buffer(12, 2);
  const LiveCounts before;
  auto r = image_decompress_compress_buffers({a, rt::Buffer::none(), c}, true);
  EXPECT_FALSE(r.has_value());
  EXPECT_EQ(fake.blockBytes, 16u + 48u * 2);
  EXPECT_EQ(fake.version, 1u);
  EXPECT_EQ(fake.mode, 1u);
  EXPECT_EQ(fake.count, 2u);
  EXPECT_EQ(fake.sourceBytes, (std::vector<uint64_t>{40, 12}));
  EXPECT_EQ(fake.capacity, (std::vector<uint64_t>{64, 36}));
  ASSERT_EQ(debug.size(), 1u);
  EXPECT_EQ(debug[0],
            "CompressBuffers failed. DLL result: -1\nBuffer 0: status -2, Windows error 7\nBuffer 2: status -3, "
            "Windows error 8");
  EXPECT_EQ(LiveCounts(), before);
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
    debug.clear();
    ext_compress_buffers.bind(k.bound ? &CompressBuffers : nullptr);
    const LiveCounts before;
    EXPECT_FALSE(image_decompress_compress_buffers(k.input, true).has_value()) << k.name;
    ASSERT_EQ(debug.size(), 1u) << k.name;
    EXPECT_EQ(debug[0].rfind("CompressBuffers failed. DLL result: -1", 0), 0u) << k.name;
    EXPECT_EQ(LiveCounts(), before) << k.name;
  }
  EXPECT_EQ(debug[0], "CompressBuffers failed. DLL result: -1\nBuffer 0: status 0, Windows error 0");
  rt::buffer_delete(a);
}

TEST_F(LayerBuffers_, RoundTripSizesOutputsToTheReportedBytes) {
  rt::Buffer a = bytes_buffer(100000, 4), c = bytes_buffer(333, 9);
  auto packed = image_decompress_compress_buffers({a, rt::Buffer::none(), c}, true);
  ASSERT_TRUE(packed.has_value());
  ASSERT_EQ(packed->size(), 3u);
  EXPECT_TRUE((*packed)[1].is_none());
  for (int i : {0, 2}) {
    const rt::Buffer p = (*packed)[i];
    EXPECT_EQ(rt::buffer_get_size(p), rt::buffer_get_used_size(p));
    EXPECT_LE(rt::buffer_get_size(p), rt::buffer_get_size(i == 0 ? a : c) + 24);
  }
  EXPECT_LT(rt::buffer_get_size((*packed)[0]), 100000);  // a repeating pattern shrinks
  auto raw = image_decompress_compress_buffers(*packed, false);
  ASSERT_TRUE(raw.has_value());
  for (int i : {0, 2}) {
    const rt::Buffer src = i == 0 ? a : c;
    ASSERT_EQ(rt::buffer_get_size((*raw)[i]), rt::buffer_get_size(src));
    EXPECT_EQ(std::memcmp(rt::buffer_get_address((*raw)[i]), rt::buffer_get_address(src),
                          static_cast<size_t>(rt::buffer_get_size(src))),
              0);
  }
  for (auto* list : {&*packed, &*raw})
    for (rt::Buffer b : *list)
      if (!b.is_none()) rt::buffer_delete(b);
  rt::buffer_delete(a);
  rt::buffer_delete(c);
}

TEST_F(LayerBuffers_, CacheFillsOnceFromTheCurrentStep) {
  rt::Buffer main = bytes_buffer(4 * 3 * 2, 5);
  auto packed = image_decompress_compress_buffers({main, rt::Buffer::none(), rt::Buffer::none()}, true);
  ASSERT_TRUE(packed.has_value());
  ImageUndoEntry entry;
  entry.main_width = 3;
  entry.main_height = 2;
  entry.buffs[0] = (*packed)[0];
  tab().listImageCompressedUndoRedo.push_back(std::move(entry));
  tab().imageUndoRedoIndex = 0;

  ext_compress_buffers.bind(&counting_compress);
  const LayerBuffers first = image_get_current_buffers(tab());
  const LayerBuffers second = image_get_current_buffers(tab());
  EXPECT_EQ(fake.realCalls, 1);
  EXPECT_EQ(first, second);
  EXPECT_FALSE(first[0].is_none());
  EXPECT_TRUE(first[1].is_none() && first[2].is_none());
  EXPECT_EQ(pixel(first[0], 3, 2, 1), pixel(main, 3, 2, 1));

  image_clear_current_buffers(tab());
  EXPECT_FALSE(rt::buffer_exists(first[0]));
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
  entry.main_height = 3;  // recorded size disagrees with the frame
  entry.buffs[0] = (*packed)[0];
  tab().listImageCompressedUndoRedo.push_back(std::move(entry));
  tab().imageUndoRedoIndex = 0;
  const LiveCounts before;
  debug.clear();
  EXPECT_EQ(image_get_current_buffers(tab()), none);
  EXPECT_EQ(tab().mapImageCurrentBuffs, nullptr);
  EXPECT_EQ(debug.size(), 1u);
  EXPECT_EQ(LiveCounts(), before);

  ext_compress_buffers.bind(&failing_compress);
  debug.clear();
  EXPECT_EQ(image_get_current_buffers(tab()), none);
  EXPECT_EQ(tab().mapImageCurrentBuffs, nullptr);
  EXPECT_EQ(debug.size(), 1u);
  EXPECT_EQ(LiveCounts(), before);
  rt::buffer_delete(main);
}
