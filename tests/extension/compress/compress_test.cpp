// CompressBuffers through its C entry point: request checks, frames of every
// codec, round trips, statuses and the log of each call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <sys/stat.h>

#include "api/compress.h"
#include "core/parallel.hpp"
#include "crc/crc.hpp"
#include "support/huffman_stream_writer.hpp"
#include "xpress/xpress.hpp"

namespace {

using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

// Drives CompressBuffers with request blocks built byte by byte and checks what comes back: the
// return value, the results written into each record, the frames and the log. A test lists its
// buffers as Record values, Request lays them out as the C interface expects, and call() passes
// the block on. The fixture adds helpers that compress or decompress one buffer, and a log folder
// per test. Generators with fixed seeds supply random, patterned and layer-like data. Records hold
// plain pointers, so the caller's buffers must stay alive and in place until the call returns.
struct Record {
  const void* source = nullptr;
  uint64_t sourceBytes = 0;
  void* dest = nullptr;
  uint64_t capacity = 0;
};

// A request block and what the call wrote back into it.
class Request {
 public:
  // The block is a 16-byte header followed by 48 bytes per record, so one record makes 64 bytes
  // and the second record starts at offset 64. It is sized once here and starts out as zeros.
  Request(uint32_t mode, const std::vector<Record>& records)
      : block_(TAVRIN_COMPRESS_REQUEST_SIZE + TAVRIN_COMPRESS_RECORD_SIZE * records.size()) {
    put32(TAVRIN_COMPRESS_REQUEST_HEADER_BYTES, static_cast<uint32_t>(block_.size()));
    put32(TAVRIN_COMPRESS_REQUEST_VERSION, 1);
    put32(TAVRIN_COMPRESS_REQUEST_MODE, mode);
    put32(TAVRIN_COMPRESS_REQUEST_COUNT, static_cast<uint32_t>(records.size()));
    for (std::size_t k = 0; k < records.size(); ++k) {
      const std::size_t r = record(k);
      put64(r + TAVRIN_COMPRESS_RECORD_SOURCE, reinterpret_cast<uintptr_t>(records[k].source));
      put64(r + TAVRIN_COMPRESS_RECORD_SOURCE_BYTES, records[k].sourceBytes);
      put64(r + TAVRIN_COMPRESS_RECORD_DEST, reinterpret_cast<uintptr_t>(records[k].dest));
      put64(r + TAVRIN_COMPRESS_RECORD_CAPACITY, records[k].capacity);
      // Marks that show whether the call wrote the results.
      put64(r + TAVRIN_COMPRESS_RECORD_OUTPUT, 0xAAAAAAAAAAAAAAAAull);
      put32(r + TAVRIN_COMPRESS_RECORD_STATUS, 0xBBBBBBBBu);
      put32(r + TAVRIN_COMPRESS_RECORD_ERROR, 0xCCCCCCCCu);
    }
  }
  static std::size_t record(std::size_t k) { return TAVRIN_COMPRESS_REQUEST_SIZE + TAVRIN_COMPRESS_RECORD_SIZE * k; }
  // Calls the function linked into the test program. A copy loaded with dlopen has to be called
  // through its own pointer with bytes().data().
  double call() { return CompressBuffers(block_.data()); }
  uint64_t output(std::size_t k) const { return get64(record(k) + TAVRIN_COMPRESS_RECORD_OUTPUT); }
  // Statuses are signed. The tests meet 1 for done, 2 for a size-only query, -1 for refused input,
  // -2 for too little room and -3 for a corrupt frame.
  int32_t status(std::size_t k) const { return static_cast<int32_t>(get32(record(k) + TAVRIN_COMPRESS_RECORD_STATUS)); }
  uint32_t error(std::size_t k) const { return get32(record(k) + TAVRIN_COMPRESS_RECORD_ERROR); }
  // memcpy is used because a field in a byte vector need not be aligned for its type. The offset
  // is not checked against the size of the block.
  void put32(std::size_t off, uint32_t v) { std::memcpy(block_.data() + off, &v, 4); }
  void put64(std::size_t off, uint64_t v) { std::memcpy(block_.data() + off, &v, 8); }
  uint32_t get32(std::size_t off) const {
    uint32_t v;
    std::memcpy(&v, block_.data() + off, 4);
    return v;
  }
  uint64_t get64(std::size_t off) const {
    uint64_t v;
    std::memcpy(&v, block_.data() + off, 8);
    return v;
  }
  // Gives direct access to the block, to copy it before a call and compare it afterwards, or to
  // take its address.
  Bytes& bytes() { return block_; }

 private:
  Bytes block_;
};

uint32_t u32_at(const Bytes& b, std::size_t off) {
  uint32_t v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}
uint64_t u64_at(const Bytes& b, std::size_t off) {
  uint64_t v;
  std::memcpy(&v, b.data() + off, 8);
  return v;
}
void set_u32(Bytes& b, std::size_t off, uint32_t v) { std::memcpy(b.data() + off, &v, 4); }

// Every test gets its own private log folder, so parallel runs never share a log.
class CompressBuffersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/tavrin-compress-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    // Takes back any processor count a test has forced, so it does not carry over to the next test
    // in the same process.
    tavrin::ext::SetProcessorCountForTesting(0, false);
    // With an error code, a folder that cannot be removed does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string log_text() const {
    // A missing log reads as an empty string. Otherwise the text covers every call since the test
    // began or since clear_log, so a test that looks for the message of one call clears the log
    // first.
    std::ifstream in(dir_ + "/Tavrin/CompressBuffers.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void clear_log() const { fs::remove(dir_ + "/Tavrin/CompressBuffers.log"); }

  // Compresses one buffer; expects success.
  Bytes compress(const Bytes& data) {
    // A frame is at most the data plus its 24-byte header, because data that does not shrink is
    // stored raw. This size is therefore enough for any input, and the check below holds the
    // encoder to it.
    Bytes out(data.size() + 24);
    Request r(1, {{data.data(), data.size(), out.data(), out.size()}});
    EXPECT_EQ(r.call(), 1);
    EXPECT_EQ(r.status(0), 1);
    EXPECT_LE(r.output(0), data.size() + 24);
    out.resize(r.output(0));
    return out;
  }
  // Decompresses one frame; returns the status and fills *out.
  int32_t decompress(const Bytes& frame, Bytes* out, uint64_t capacity = ~0ull) {
    // The original size is a 64-bit field at offset 8, so it can be read only from a frame of at
    // least 16 bytes. A capacity of all ones stands for "use that size". Tests with damaged frames
    // pass a capacity of their own, as the field may then hold anything.
    const uint64_t size = frame.size() >= 16 ? u64_at(frame, TAVRIN_COMPRESS_FRAME_UNCOMPRESSED) : 0;
    out->assign(capacity == ~0ull ? size : capacity, 0);
    // A distinct non-null destination even for 0 bytes.
    out->reserve(out->size() + 1);
    // The pointer is taken after reserve, which may move the buffer. It must not be null: a null
    // destination with capacity 0 asks for the size only and would give status 2 instead of 1.
    Request r(0, {{frame.data(), frame.size(), out->data(), out->size()}});
    r.call();
    return r.status(0);
  }

  std::string dir_;
};

Bytes random_bytes(std::size_t n, uint32_t seed) {
  // The standard fixes the output of mt19937 for a given seed, so the same bytes arise with every
  // library. The distribution classes give no such promise, which matters for the frame checksums
  // compared further down.
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<unsigned char>(rng());
  return b;
}

Bytes pattern_bytes(std::size_t n, const char* pattern) {
  Bytes b(n);
  // The length comes from strlen, so a pattern cannot contain a zero byte, and it must not be
  // empty because i is reduced modulo p.
  const std::size_t p = std::strlen(pattern);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(pattern[i % p]);
  return b;
}

// A stitch layer: opaque colour runs and transparent areas, rows of 500 pixels.
Bytes layer_bytes(std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b;
  b.reserve(n);
  const uint32_t palette[] = {0xFF2040A0u, 0xFFFFFFFFu, 0xFF101010u, 0xFF80C0E0u, 0xFF3070F0u};
  while (b.size() < n) {
    // About one run in four is transparent. The palette is drawn from only for the others, so the
    // order of the random draws is part of what a seed produces.
    const bool empty = rng() % 4 == 0;
    const uint32_t px = empty ? 0 : palette[rng() % 5];
    const std::size_t run = 1 + rng() % 60;
    // Pixels are written lowest byte first: 0xFF2040A0 becomes A0 40 20 FF. The last run stops at
    // n bytes, within a pixel if n is not a multiple of 4.
    for (std::size_t i = 0; i < run * 4 && b.size() < n; ++i) b.push_back(static_cast<unsigned char>(px >> (8 * (i % 4))));
  }
  return b;
}

// ---- request checks -------------------------------------------------------

TEST_F(CompressBuffersTest, NullRequestIsRefused) {
  EXPECT_EQ(CompressBuffers(nullptr), -1);
  const std::string log = log_text();
  EXPECT_NE(log.find("Header pointer="), std::string::npos);
  EXPECT_NE(log.find("RETURN -1: Null header pointer\n"), std::string::npos) << log;
}

TEST_F(CompressBuffersTest, HeaderChecksLeaveTheBlockUntouched) {
  Bytes src(100, 1), dst(200);
  // Fields are spoiled by their offsets: 0 for the header bytes, 4 version, 8 mode, 12 count. Some
  // cases break two rules at once and so fix the order of the checks. With a count of 65 the
  // header length of 64 is wrong too, yet the count is what gets reported, and a bad version is
  // reported before a bad mode.
  struct Case {
    const char* name;
    std::function<void(Request&)> spoil;
    const char* reason;
  } cases[] = {
      {"version 2", [](Request& r) { r.put32(4, 2); }, "Version must be 1"},
      {"mode 2", [](Request& r) { r.put32(8, 2); }, "Mode must be 0 (decompress) or 1 (compress)"},
      {"count 0", [](Request& r) { r.put32(12, 0); }, "Buffer count must be 1..64"},
      {"count 65", [](Request& r) { r.put32(12, 65); }, "Buffer count must be 1..64"},
      {"header bytes", [](Request& r) { r.put32(0, 63); }, "Header bytes must equal 16 + 48 * count"},
      {"version before mode", [](Request& r) { r.put32(4, 0); r.put32(8, 9); }, "Version must be 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_log();
    Request r(1, {{src.data(), src.size(), dst.data(), dst.size()}});
    c.spoil(r);
    // Copied after the spoiling, with the marks in the result fields still in place, so the
    // comparison also shows that a refused request gets no results written.
    const Bytes before = r.bytes();
    EXPECT_EQ(r.call(), -1);
    EXPECT_EQ(r.bytes(), before);
    EXPECT_NE(log_text().find(std::string("RETURN -1: ") + c.reason + "\n"), std::string::npos) << log_text();
  }
}

TEST_F(CompressBuffersTest, BufferChecksLeaveTheBlockUntouched) {
  Bytes a(1000, 1), b(1000, 2), out(2000), out2(2000);
  // Ten below the highest address, so a range of 100 bytes starting here wraps past the end of the
  // address space.
  const uint64_t top = ~0ull - 10;
  // The limits are missed by the least possible amount: 2147483648 is one over the largest length,
  // and the overlapping ranges that start at offset 999 share one byte with a range of 1000.
  // Destinations are compared with the sources of all records, not just their own, as destination
  // 0 against source 1 shows. An extra line is expected where the log names the pair in conflict.
  struct Case {
    const char* name;
    std::vector<Record> records;
    const char* reason;
    const char* extraLine;
  } cases[] = {
      {"source too long", {{a.data(), 2147483648ull, out.data(), out.size()}},
       "Source length or destination capacity exceeds 2147483647", nullptr},
      {"capacity too large", {{a.data(), a.size(), out.data(), 2147483648ull}},
       "Source length or destination capacity exceeds 2147483647", nullptr},
      {"null source", {{nullptr, 10, out.data(), out.size()}}, "Null pointer with nonzero size, or overflowing address range", nullptr},
      {"null destination with capacity", {{a.data(), a.size(), nullptr, 10}},
       "Null pointer with nonzero size, or overflowing address range", nullptr},
      {"wrapping source", {{reinterpret_cast<void*>(top), 100, out.data(), out.size()}},
       "Null pointer with nonzero size, or overflowing address range", nullptr},
      {"destination overlaps its source", {{a.data(), a.size(), a.data() + 999, 10}}, "Destination overlaps source",
       "Conflicting buffers: destination 0 / source 0"},
      {"destination overlaps a later source", {{a.data(), 10, out.data(), out.size()}, {out.data() + 100, 10, out2.data(), out2.size()}},
       "Destination overlaps source", "Conflicting buffers: destination 0 / source 1"},
      {"destinations overlap", {{a.data(), a.size(), out.data(), 1000}, {b.data(), b.size(), out.data() + 999, 1000}},
       "Destinations overlap", "Conflicting outputs: 0 / 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_log();
    Request r(1, c.records);
    const Bytes before = r.bytes();
    EXPECT_EQ(r.call(), -1);
    EXPECT_EQ(r.bytes(), before);
    const std::string log = log_text();
    EXPECT_NE(log.find(std::string("RETURN -1: ") + c.reason + "\n"), std::string::npos) << log;
    if (c.extraLine) {
      EXPECT_NE(log.find(c.extraLine), std::string::npos) << log;
    }
  }
}

TEST_F(CompressBuffersTest, RangesOverlappingTheRequestBlockAreRefused) {
  Bytes src(100, 1), dst(200);
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which == 0 ? "source" : "destination");
    clear_log();
    Request r(1, {{src.data(), src.size(), dst.data(), dst.size()}});
    // The block's address is known only once the request exists, so the pointers are patched in
    // afterwards. Offsets 16 and 24 hold the first record's source and length, 32 and 40 its
    // destination and capacity.
    if (which == 0) {
      r.put64(16, reinterpret_cast<uintptr_t>(r.bytes().data() + 8));
      r.put64(24, 8);
    } else {
      // Starts 60 bytes into a 64-byte block, so the range covers its last four bytes and runs on
      // past the end. A partial overlap has to be refused as well.
      r.put64(32, reinterpret_cast<uintptr_t>(r.bytes().data() + 60));
      r.put64(40, 8);
    }
    const Bytes before = r.bytes();
    EXPECT_EQ(r.call(), -1);
    EXPECT_EQ(r.bytes(), before);
    EXPECT_NE(log_text().find("RETURN -1: Buffer overlaps header\n"), std::string::npos);
  }
}

TEST_F(CompressBuffersTest, EmptyRangesOverlapNothing) {
  Bytes a(64, 3);
  // An empty destination inside the source and an empty source inside it.
  // They pass the checks; the second one then has no room for its frame.
  Request r(1, {{a.data(), a.size(), nullptr, 0}, {a.data() + 10, 0, a.data() + 5, 0}});
  // One failed record makes the whole call return -1, although the first one was answered. The two
  // differ in the pointer: null with capacity 0 is a size query, while a real address with
  // capacity 0 is a destination without room.
  EXPECT_EQ(r.call(), -1);
  EXPECT_EQ(r.status(0), 2);
  EXPECT_EQ(r.status(1), -2);  // a 24-byte frame does not fit in 0 bytes
}

// ---- frames ---------------------------------------------------------------

TEST_F(CompressBuffersTest, FrameShapes) {
  // A raw frame takes 24 bytes plus the data. A chunked one takes 24 + 8 bytes plus 16 per chunk
  // and then the payloads, and a fill chunk has no payload. So 1 MiB of one pixel is four fill
  // chunks and 32 + 4 * 16 = 96 bytes, and a single chunk of zeros is 48.
  struct Case {
    const char* name;
    Bytes data;
    uint32_t codec;
    uint64_t frameBytes;  // 0: only smaller than the data
  } cases[] = {
      {"empty", {}, 0, 24},
      {"three bytes", {1, 2, 3}, 0, 27},
      {"random", random_bytes(600000, 1), 0, 600024},
      {"1 MiB of one pixel", pattern_bytes(1 << 20, "\x10\x20\x30\xFF"), 3, 96},
      {"one chunk of zeros", Bytes(262144, 0), 3, 48},
      {"layer", layer_bytes(1 << 20, 2), 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes f = compress(c.data);
    ASSERT_GE(f.size(), 24u);
    EXPECT_EQ(std::memcmp(f.data(), "KVF1", 4), 0);
    EXPECT_EQ(u32_at(f, TAVRIN_COMPRESS_FRAME_CODEC), c.codec);
    EXPECT_EQ(u64_at(f, TAVRIN_COMPRESS_FRAME_UNCOMPRESSED), c.data.size());
    EXPECT_EQ(u32_at(f, TAVRIN_COMPRESS_FRAME_RESERVED), 0u);
    if (c.frameBytes != 0) {
      EXPECT_EQ(f.size(), c.frameBytes);
    } else {
      EXPECT_LT(f.size(), c.data.size() / 4);
    }
    if (c.codec == 0) {
      // The check field depends on the codec. A raw frame holds the CRC-32 of its data there, a
      // chunked frame the CRC-32C of its table, counted from the chunk size field to the last
      // entry. Chunk contents have their own check values in the entries.
      EXPECT_EQ(u32_at(f, TAVRIN_COMPRESS_FRAME_CHECK), tavrin::platform::crc32(c.data.data(), c.data.size()));
      EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), f.begin() + 24));
    } else {
      EXPECT_EQ(u32_at(f, TAVRIN_COMPRESS_FRAME_CHUNK_SIZE), 262144u);
      EXPECT_EQ(u32_at(f, TAVRIN_COMPRESS_FRAME_CHUNK_COUNT), (c.data.size() + 262143) / 262144);
      EXPECT_EQ(u32_at(f, TAVRIN_COMPRESS_FRAME_CHECK), tavrin::platform::crc32c(f.data() + 24, 8 + 16 * u32_at(f, TAVRIN_COMPRESS_FRAME_CHUNK_COUNT)));
    }
  }
}

TEST_F(CompressBuffersTest, FillChunks) {
  // One chunk of zeros followed by a short last chunk.
  struct Case {
    const char* name;
    const char* tail;
    uint32_t kind;
    uint32_t pattern;
  } cases[] = {
      {"5 bytes, fifth equals first", "abcda", 1, 0x64636261u},
      {"4 equal bytes", "qqqq", 1, 0x71717171u},
      {"3 bytes are never fill", "aaa", 0, 0},
      {"fifth differs", "abcde", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The leading chunk of zeros makes the chunked frame worthwhile. On its own a tail of five
    // bytes would take 29 bytes raw but at least 48 chunked, and no table would be written.
    Bytes data(262144, 0);
    data.insert(data.end(), c.tail, c.tail + std::strlen(c.tail));
    Bytes f = compress(data);
    ASSERT_EQ(u32_at(f, TAVRIN_COMPRESS_FRAME_CODEC), 3u);
    ASSERT_EQ(u32_at(f, TAVRIN_COMPRESS_FRAME_CHUNK_COUNT), 2u);
    // Entries start at offset 32 and take 16 bytes: kind, stored length, pattern and CRC-32C, four
    // bytes each. The tail's entry is therefore at 48.
    EXPECT_EQ(u32_at(f, 32), 1u);        // first chunk: fill
    EXPECT_EQ(u32_at(f, 32 + 8), 0u);    // of zeros
    EXPECT_EQ(u32_at(f, 48), c.kind);    // last chunk
    // A fill repeats four bytes, read as a little-endian number: "abcd" gives 0x64636261. In
    // "abcda" the fifth byte begins the pattern again and fits, in "abcde" it does not and the
    // tail is stored raw.
    EXPECT_EQ(u32_at(f, 48 + 8), c.pattern);
    const uint32_t stored = u32_at(f, 48 + 4);
    EXPECT_EQ(stored, c.kind == 1 ? 0u : std::strlen(c.tail));
    EXPECT_EQ(u32_at(f, 48 + 12), c.kind == 1 ? 0u : tavrin::platform::crc32c(c.tail, std::strlen(c.tail)));
    // Header, table header and two entries make 64 bytes. A fill tail adds nothing, so the frame
    // ends there, while "abcde" brings it to 69.
    EXPECT_EQ(f.size(), 24u + 8 + 32 + stored);
    Bytes back;
    EXPECT_EQ(decompress(f, &back), 1);
    EXPECT_TRUE(back == data);
  }
}

// A chart layer: rows of colour runs, most of them a copy of the row above
// with a few stitches changed.
Bytes chart_layer(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  Bytes out = layer_bytes(row * static_cast<std::size_t>(height), seed);
  for (std::size_t y = 1; y < static_cast<std::size_t>(height); ++y) {
    // About three rows in ten keep their own content. The others copy the row above as it stands
    // by now, so changes made there are carried further down.
    if (rng() % 10 >= 7) continue;
    std::memcpy(&out[y * row], &out[(y - 1) * row], row);
    // The remainder is taken before the multiplication by 4, so the first byte of a random pixel
    // is changed. A width of 700 gives 14 changes per copied row, a width of 64 just one.
    for (int k = 0; k < width / 50; ++k) out[y * row + rng() % static_cast<std::size_t>(width) * 4] ^= 0x5A;
  }
  return out;
}

TEST_F(CompressBuffersTest, FramesKeepTheirBytes) {
  // Frames live on in project files and undo steps, and a faster encoder must
  // go on writing the same bytes for the same input: each frame's size and
  // CRC-32 as this encoder has always written them.
  Bytes mixed = random_bytes(262144, 8);
  const Bytes tail = layer_bytes(262144 + 4001, 9);
  mixed.insert(mixed.end(), tail.begin(), tail.end());
  // The sizes and checksums depend on the generators as much as on the encoder. A change to a
  // seed, the palette or the order of random draws in the helpers alters them although the encoder
  // is the same. The wide chart has rows of 8400 bytes, farther apart than the 8192 bytes a plain
  // XPRESS match can reach back.
  const struct {
    const char* name;
    Bytes data;
    uint64_t size;
    uint32_t crc;
  } cases[] = {
      {"runs, rows of 500 pixels", layer_bytes(3 * 262144 + 999, 21), 29957, 0xB2EA02CCu},
      {"chart 700 x 400", chart_layer(700, 400, 5), 85751, 0x4A598F17u},
      {"chart 2100 x 150, rows beyond the window", chart_layer(2100, 150, 6), 100144, 0xC4B1995Fu},
      {"chart 64 x 64", chart_layer(64, 64, 7), 1024, 0xF5F91B3Du},
      {"pattern", pattern_bytes(300001, "\x01\x02\x03\xFF\x01\x02\x04\xFF\x09"), 106, 0x9A4E4CCCu},
      {"random, then runs", mixed, 272248, 0xFB43EF80u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes f = compress(c.data);
    EXPECT_EQ(f.size(), c.size);
    EXPECT_EQ(tavrin::platform::crc32(f.data(), f.size()), c.crc);
  }
}

// Chunk k of a chunked frame: its table entry and its payload.
struct StoredChunk {
  uint32_t kind, stored, pattern, crc;
  Bytes payload;
  // The comparison covers the payload as well as the table entry, so two equal chunks are stored
  // byte for byte alike.
  bool operator==(const StoredChunk&) const = default;
};
std::vector<StoredChunk> stored_chunks(const Bytes& f) {
  const uint32_t count = u32_at(f, TAVRIN_COMPRESS_FRAME_CHUNK_COUNT);
  std::vector<StoredChunk> out;
  // The table holds no offsets. Payloads follow it without gaps in chunk order, so each position
  // is the sum of the stored lengths before it. The frame must be a chunked one, since a raw frame
  // has no table to read.
  std::size_t at = TAVRIN_COMPRESS_FRAME_ENTRIES + TAVRIN_COMPRESS_CHUNK_SIZE * count;
  for (uint32_t k = 0; k < count; ++k) {
    const std::size_t e = TAVRIN_COMPRESS_FRAME_ENTRIES + TAVRIN_COMPRESS_CHUNK_SIZE * k;
    StoredChunk c{u32_at(f, e + TAVRIN_COMPRESS_CHUNK_KIND), u32_at(f, e + TAVRIN_COMPRESS_CHUNK_STORED),
                  u32_at(f, e + TAVRIN_COMPRESS_CHUNK_PATTERN), u32_at(f, e + TAVRIN_COMPRESS_CHUNK_CRC), {}};
    c.payload.assign(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at + c.stored));
    at += c.stored;
    out.push_back(c);
  }
  return out;
}

TEST_F(CompressBuffersTest, ChunksCompressedSideBySideKeepTheirBytes) {
  // Workers compress two chunks at a time while there are enough for all:
  // every chunk must be stored as it is when compressed on its own (one
  // chunk per call, which never pairs). Fills, raw chunks and short ones
  // among them make pairs of every kind.
  Bytes data;
  for (uint32_t k = 0; k < 14; ++k) {
    // A chart of 256 x 256 pixels is 262144 bytes, exactly one chunk, so every part lines up with
    // a chunk. With the tail there are 15 chunks, an odd number.
    const Bytes part = k == 3 ? random_bytes(262144, 40) : k == 6 ? Bytes(262144, 0) : chart_layer(256, 256, 30 + k);
    data.insert(data.end(), part.begin(), part.end());
  }
  const Bytes tail = layer_bytes(5000, 41);
  data.insert(data.end(), tail.begin(), tail.end());
  std::vector<StoredChunk> alone;
  for (std::size_t at = 0; at < data.size(); at += 262144) {
    const Bytes part(data.begin() + static_cast<long>(at),
                     data.begin() + static_cast<long>(std::min(data.size(), at + 262144)));
    const Bytes f = compress(part);
    if (u32_at(f, TAVRIN_COMPRESS_FRAME_CODEC) == TAVRIN_COMPRESS_CODEC_CHUNKED) {
      alone.push_back(stored_chunks(f)[0]);
    } else {  // stored raw as a whole: the chunk could not be made smaller
      // A random chunk compressed alone comes back as a raw frame without a table. The entry it
      // should get inside a larger frame is built by hand: raw kind, full length, no pattern, and
      // CRC-32C where the raw frame itself uses CRC-32.
      alone.push_back({TAVRIN_COMPRESS_CHUNK_RAW, static_cast<uint32_t>(part.size()), 0,
                       tavrin::platform::crc32c(part.data(), part.size()), part});
    }
  }
  // More than one worker changes which chunks are taken together and when they finish, but the
  // entries and payloads must match those made alone.
  for (unsigned processors : {1u, 2u, 3u}) {
    SCOPED_TRACE(processors);
    tavrin::ext::SetProcessorCountForTesting(processors, true);
    const Bytes f = compress(data);
    EXPECT_TRUE(stored_chunks(f) == alone);
    Bytes back;
    EXPECT_EQ(decompress(f, &back), 1);
    EXPECT_TRUE(back == data);
  }
}

TEST_F(CompressBuffersTest, FrameBytesDoNotDependOnTheDestinationsRoom) {
  // Chunks of random bytes (stored raw), zeros (fill) and layer (XPRESS) in
  // orders that move the streams both down and up to their places; the last
  // chunk of some is short. A destination that holds the raw frame is written
  // in place, one of exactly the frame's size is not. In place, the workers
  // place each chunk once those before it are done, so the placing goes in
  // other orders with more workers.
  struct Case {
    const char* kinds;
    std::size_t tail;  // bytes of layer after the full chunks
  } cases[] = {
      {"X", 0}, {"XR", 0}, {"RX", 0}, {"FX", 0}, {"XFX", 5000}, {"RRXX", 0},
      {"XRXRX", 0}, {"FFXRX", 700}, {"RXFRR", 0}, {"RRR", 0}, {"", 3000},
      // Enough chunks for eight workers to finish them out of order. Half-random
      // chunks ('H') keep each place close below its slot, so that a place
      // covers part of the stream of the chunk before it: that stream must be
      // moved first.
      {"XXRXXXRRXXFXXXRX", 0}, {"HHHHHHHHHHHH", 0}, {"XHHHHXHHHH", 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kinds);
    Bytes data;
    uint32_t seed = 100;
    for (const char* k = c.kinds; *k != 0; ++k) {
      // The seed grows with each random or layer part, so chunks of the same letter hold different
      // bytes and a payload put in the wrong place shows up.
      Bytes part = *k == 'R' || *k == 'H' ? random_bytes(262144, ++seed) : *k == 'F' ? Bytes(262144, 0) : layer_bytes(262144, ++seed);
      if (*k == 'H') {
        const Bytes layer = layer_bytes(131072, ++seed);
        std::copy(layer.begin(), layer.end(), part.begin() + 131072);
      }
      data.insert(data.end(), part.begin(), part.end());
    }
    const Bytes tail = layer_bytes(c.tail, 99);
    data.insert(data.end(), tail.begin(), tail.end());
    // Serves as the reference for all the calls below. The later runs vary only the number of
    // processors and the size of the destination.
    const Bytes f = compress(data);
    if (u32_at(f, TAVRIN_COMPRESS_FRAME_CODEC) == 3) {
      for (std::size_t i = 0; c.kinds[i] != 0; ++i) {
        const uint32_t kind = u32_at(f, TAVRIN_COMPRESS_FRAME_ENTRIES + 16 * i);
        EXPECT_EQ(kind, c.kinds[i] == 'R' ? 0u : c.kinds[i] == 'F' ? 1u : 2u) << i;  // 'H' is XPRESS
      }
    } else {
      // With nothing but random chunks the table would only add bytes, so the whole frame is raw
      // and has no entries to check.
      EXPECT_EQ(std::string(c.kinds), "RRR");
    }
    for (unsigned processors : {1u, 3u, 8u}) {
      tavrin::ext::SetProcessorCountForTesting(processors, true);
      // The first size is an exact fit, smaller than a raw frame whenever compression has gained
      // anything. The second has room for the raw frame and 4096 bytes more.
      for (const uint64_t room : {f.size(), data.size() + 24 + 4096}) {
        SCOPED_TRACE(testing::Message() << processors << " processors, room " << room);
        // Filled with a nonzero byte, so a part of the frame that was never written does not pass
        // by chance where zeros are expected.
        Bytes out(room, 0x5A);
        Request r(1, {{data.data(), data.size(), out.data(), out.size()}});
        EXPECT_EQ(r.call(), 1);
        ASSERT_EQ(r.output(0), f.size());
        EXPECT_TRUE(std::equal(f.begin(), f.end(), out.begin()));
      }
    }
    Bytes back;
    EXPECT_EQ(decompress(f, &back), 1);
    EXPECT_TRUE(back == data);
  }
}

TEST_F(CompressBuffersTest, RoundTrips) {
  struct Kind {
    const char* name;
    std::function<Bytes(std::size_t)> make;
  } kinds[] = {
      {"random", [](std::size_t n) { return random_bytes(n, static_cast<uint32_t>(n)); }},
      {"constant", [](std::size_t n) { return Bytes(n, 0x5A); }},
      {"pattern", [](std::size_t n) { return pattern_bytes(n, "\x01\x02\x03\xFF\x01\x02\x04\xFF\x09"); }},
      {"layer", [](std::size_t n) { return layer_bytes(n, static_cast<uint32_t>(n)); }},
      {"layer with a noisy band", [](std::size_t n) {
         Bytes b = layer_bytes(n, 5);
         // The noise covers the middle third, so compressible and incompressible data can meet
         // inside a chunk as well as at its edges.
         Bytes noise = random_bytes(n / 3, 6);
         std::copy(noise.begin(), noise.end(), b.begin() + static_cast<long>(n / 3));
         return b;
       }},
  };
  // Sizes sit around the points where the layout changes: 4 and 5 bytes for the fill pattern, one
  // byte either side of a full 262144-byte chunk, and 524289, which is two chunks and one byte.
  // The largest is twelve chunks and 17 bytes.
  const std::size_t sizes[] = {0, 1, 4, 5, 1000, 262143, 262144, 262145, 524289, 3 * 1048576 + 17};
  for (const auto& k : kinds) {
    for (std::size_t n : sizes) {
      SCOPED_TRACE(testing::Message() << k.name << " " << n << " bytes");
      const Bytes data = k.make(n);
      const Bytes f = compress(data);
      Bytes back;
      ASSERT_EQ(decompress(f, &back), 1);
      EXPECT_TRUE(back == data);
    }
  }
}

TEST_F(CompressBuffersTest, ManyBuffersInOneCall) {
  constexpr int kBuffers = 20;
  std::vector<Bytes> data, frames, back;
  std::vector<Record> records;
  for (int i = 0; i < kBuffers; ++i) {
    // Every third buffer is random, seven of the 20, so raw and chunked frames are made in the
    // same call.
    data.push_back(i % 3 == 0 ? random_bytes(100000 + i, i) : layer_bytes(300000 + 4096 * i, i));
    frames.emplace_back(data.back().size() + 24);
  }
  for (int i = 0; i < kBuffers; ++i) records.push_back({data[i].data(), data[i].size(), frames[i].data(), frames[i].size()});
  Request c(1, records);
  ASSERT_EQ(c.call(), 1);
  records.clear();
  for (int i = 0; i < kBuffers; ++i) {
    EXPECT_EQ(c.status(i), 1);
    // Shrinking a vector does not move it, and the length given to the decompressor must be exact,
    // as a frame with trailing bytes is refused.
    frames[i].resize(c.output(i));
    back.emplace_back(data[i].size());
  }
  for (int i = 0; i < kBuffers; ++i) records.push_back({frames[i].data(), frames[i].size(), back[i].data(), back[i].size()});
  Request d(0, records);
  ASSERT_EQ(d.call(), 1);
  for (int i = 0; i < kBuffers; ++i) {
    EXPECT_EQ(d.status(i), 1);
    EXPECT_EQ(d.output(i), data[i].size());
    EXPECT_TRUE(back[i] == data[i]) << "buffer " << i;
  }
}

TEST_F(CompressBuffersTest, SizeOnlyQueries) {
  const Bytes data = layer_bytes(700000, 3);
  const Bytes f = compress(data);
  Request c(1, {{data.data(), data.size(), nullptr, 0}});
  EXPECT_EQ(c.call(), 1);
  EXPECT_EQ(c.status(0), 2);
  // The query gives the exact size of the frame, not an upper bound, so a caller can allocate just
  // that much and call again.
  EXPECT_EQ(c.output(0), f.size());
  EXPECT_EQ(c.error(0), 0u);
  Request d(0, {{f.data(), f.size(), nullptr, 0}});
  EXPECT_EQ(d.call(), 1);
  EXPECT_EQ(d.status(0), 2);
  EXPECT_EQ(d.output(0), data.size());
}

TEST_F(CompressBuffersTest, EmptySourceMakesAFrameThatDecodesIntoNothing) {
  const Bytes f = compress({});
  ASSERT_EQ(f.size(), 24u);
  // The CRC-32 of no bytes is 0.
  EXPECT_EQ(u32_at(f, TAVRIN_COMPRESS_FRAME_CHECK), 0u);
  // One byte of room gives a real address to pass with capacity 0. The call therefore decodes,
  // with status 1, where a null pointer would be answered as a size query with status 2.
  Bytes room(1);
  Request d(0, {{f.data(), f.size(), room.data(), 0}});
  EXPECT_EQ(d.call(), 1);
  EXPECT_EQ(d.status(0), 1);
  EXPECT_EQ(d.output(0), 0u);
}

TEST_F(CompressBuffersTest, DestinationsTooSmall) {
  const Bytes data = layer_bytes(400000, 4);
  const Bytes f = compress(data);
  // One byte short is enough to be refused. The output field still holds the size needed, so the
  // caller learns how much room to provide.
  Bytes out(f.size() - 1);
  Request c(1, {{data.data(), data.size(), out.data(), out.size()}});
  EXPECT_EQ(c.call(), -1);
  EXPECT_EQ(c.status(0), -2);
  EXPECT_EQ(c.output(0), f.size());
  EXPECT_NE(log_text().find("REJECT: Destination smaller than frame (" + std::to_string(out.size()) + " < " +
                            std::to_string(f.size()) + ") (status=-2)"),
            std::string::npos);
  Bytes back;
  EXPECT_EQ(decompress(f, &back, data.size() - 1), -2);
  EXPECT_NE(log_text().find("Destination smaller than original byte count"), std::string::npos);
}

TEST_F(CompressBuffersTest, CompressionInputLimit) {
  // Never read: the length alone is refused. The address is far from any
  // real memory of the process.
  const void* far = reinterpret_cast<const void*>(uintptr_t{0x10000});
  // The limit less the 24-byte header is 2147483623, so the first length is the smallest one
  // refused. The second still passes the general length check. The refusal therefore lands in the
  // record's status, and does so even for a size query.
  for (uint64_t n : {2147483624ull, 2147483647ull}) {
    SCOPED_TRACE(n);
    Request r(1, {{far, n, nullptr, 0}});
    EXPECT_EQ(r.call(), -1);
    EXPECT_EQ(r.status(0), -1);
    EXPECT_NE(log_text().find("Compression input exceeds limit minus frame size (status=-1)"), std::string::npos);
  }
}

// ---- corrupt frames -------------------------------------------------------

void fix_table_crc(Bytes& f) { set_u32(f, TAVRIN_COMPRESS_FRAME_CHECK, tavrin::platform::crc32c(f.data() + 24, 8 + 16 * u32_at(f, TAVRIN_COMPRESS_FRAME_CHUNK_COUNT))); }

TEST_F(CompressBuffersTest, CorruptFramesGiveStatusMinus3) {
  // Chunks: [0] fill, [1] XPRESS, [2] raw (random), [3] short XPRESS tail.
  Bytes data(262144, 0);
  Bytes layer = layer_bytes(262144, 8), noise = random_bytes(262144, 9);
  data.insert(data.end(), layer.begin(), layer.end());
  data.insert(data.end(), noise.begin(), noise.end());
  Bytes tail = layer_bytes(5000, 10);
  data.insert(data.end(), tail.begin(), tail.end());
  const Bytes good = compress(data);
  // The offsets used by the cases hold only for this layout, so it is confirmed first. The entries
  // are at 32, 48, 64 and 80, with the stored length 4 bytes and the CRC-32C 12 bytes into each.
  ASSERT_EQ(u32_at(good, TAVRIN_COMPRESS_FRAME_CODEC), 3u);
  ASSERT_EQ(u32_at(good, 32 + 16), 2u);
  ASSERT_EQ(u32_at(good, 32 + 32), 0u);
  // End of the table of four entries, at 96. The fill chunk stores nothing, so the XPRESS payload
  // of chunk 1 begins here and the raw payload of chunk 2 follows it.
  const std::size_t payloads = 32 + 16 * 4;
  const Bytes raw = compress(random_bytes(1000, 11));

  // Each case damages one thing and leaves what is checked earlier intact, so the reason logged
  // tells which check stopped it. The table byte at 40 is changed without a new checksum, while
  // edits to entries repair it to get past that point. The last three start from a raw frame.
  struct Case {
    const char* name;
    std::function<void(Bytes&)> spoil;
    const char* reason;
    bool fromRaw = false;
  } cases[] = {
      {"shorter than a header", [](Bytes& f) { f.resize(23); }, "Compressed input shorter than 24-byte frame"},
      {"magic", [](Bytes& f) { f[3] = '2'; }, "Invalid KVF1 magic/reserved field: wrong buffer or wrong mode"},
      {"reserved", [](Bytes& f) { f[21] = 1; }, "Invalid KVF1 magic/reserved field: wrong buffer or wrong mode"},
      {"codec 4", [](Bytes& f) { set_u32(f, TAVRIN_COMPRESS_FRAME_CODEC, 4); }, "Invalid codec or original size"},
      {"size too large", [](Bytes& f) { set_u32(f, TAVRIN_COMPRESS_FRAME_UNCOMPRESSED, 0x80000000u); }, "Invalid codec or original size"},
      {"XPRESS frame of 0 bytes", [](Bytes& f) { set_u32(f, TAVRIN_COMPRESS_FRAME_CODEC, 2); set_u32(f, TAVRIN_COMPRESS_FRAME_UNCOMPRESSED, 0); }, "Compressed frame with zero original size"},
      {"too short for its table", [](Bytes& f) { f.resize(31); }, "Chunked frame too short for its table header"},
      {"chunk size 0", [](Bytes& f) { set_u32(f, TAVRIN_COMPRESS_FRAME_CHUNK_SIZE, 0); }, "Invalid chunk size"},
      {"chunk size too large", [](Bytes& f) { set_u32(f, TAVRIN_COMPRESS_FRAME_CHUNK_SIZE, 67108865); }, "Invalid chunk size"},
      {"chunk count", [](Bytes& f) { set_u32(f, TAVRIN_COMPRESS_FRAME_CHUNK_COUNT, 5); }, "Chunk count does not match original size"},
      {"table past the end", [](Bytes& f) { f.resize(90); }, "Chunk table runs past the end of the frame"},
      {"table check value", [](Bytes& f) { f[40] ^= 1; }, "Chunk table CRC32C mismatch"},
      {"fill with a payload", [](Bytes& f) { set_u32(f, 36, 1); fix_table_crc(f); }, "Invalid chunk entry"},
      {"raw of the wrong length", [](Bytes& f) { set_u32(f, 68, 262143); fix_table_crc(f); }, "Invalid chunk entry"},
      {"XPRESS as long as its chunk", [](Bytes& f) { set_u32(f, 52, 262144); fix_table_crc(f); }, "Invalid chunk entry"},
      {"unknown kind", [](Bytes& f) { set_u32(f, 32, 3); fix_table_crc(f); }, "Invalid chunk entry"},
      {"payload past the end", [](Bytes& f) { f.resize(f.size() - 1); }, "Chunk payload runs past the end of the frame"},
      {"trailing byte", [](Bytes& f) { f.push_back(0); }, "Frame length does not match its chunk table"},
      {"XPRESS payload byte", [&](Bytes& f) { f[payloads + 100] ^= 0x40; }, "Chunk decode or CRC32C check failed"},
      {"raw payload byte", [&](Bytes& f) { f[payloads + u32_at(f, 52) + 7] ^= 1; }, "Chunk decode or CRC32C check failed"},
      {"chunk check value", [](Bytes& f) { set_u32(f, 32 + 48 + 12, 0); fix_table_crc(f); }, "Chunk decode or CRC32C check failed"},
      {"raw frame length", [](Bytes& f) { f.pop_back(); }, "Raw frame length mismatch", true},
      {"raw frame check value", [](Bytes& f) { f[16] ^= 1; }, "Chunk decode or CRC32C check failed", true},
      {"raw frame byte", [](Bytes& f) { f[500] ^= 1; }, "Chunk decode or CRC32C check failed", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_log();
    Bytes f = c.fromRaw ? raw : good;
    c.spoil(f);
    Bytes back;
    // The room is taken from the intact frame, since the damaged size field can claim 2 GiB, which
    // the helper would then try to allocate. It also rules out -2 as the answer.
    EXPECT_EQ(decompress(f, &back, u64_at(c.fromRaw ? raw : good, TAVRIN_COMPRESS_FRAME_UNCOMPRESSED)), -3);
    EXPECT_NE(log_text().find(c.reason), std::string::npos) << log_text();
  }
}

TEST_F(CompressBuffersTest, OneBadFrameDoesNotStopTheOthers) {
  const Bytes data = layer_bytes(600000, 12);
  const Bytes good = compress(data);
  Bytes bad = good;
  // Breaks the first byte of the magic, so this frame fails before any decoding and its output
  // size is reported as 0.
  bad[0] = 'X';
  Bytes out1(data.size()), out2(data.size()), out3(data.size());
  Request d(0, {{good.data(), good.size(), out1.data(), out1.size()},
                {bad.data(), bad.size(), out2.data(), out2.size()},
                {good.data(), good.size(), out3.data(), out3.size()}});
  EXPECT_EQ(d.call(), -1);
  EXPECT_EQ(d.status(0), 1);
  EXPECT_EQ(d.status(1), -3);
  EXPECT_EQ(d.output(1), 0u);
  EXPECT_EQ(d.status(2), 1);
  EXPECT_TRUE(out1 == data);
  EXPECT_TRUE(out3 == data);
}

TEST_F(CompressBuffersTest, CompressingAFrameAsIfDecompressingIsCaught) {
  const Bytes data = layer_bytes(1000, 1);
  Bytes back;
  // The bytes where a frame keeps its size are pixel data here, so a capacity is given instead of
  // being read from them.
  EXPECT_EQ(decompress(data, &back, 10000), -3);
  EXPECT_NE(log_text().find("wrong buffer or wrong mode"), std::string::npos);
}

// ---- frames written elsewhere: whole-buffer XPRESS and XPRESS Huffman -----

Bytes legacy_frame(uint32_t codec, const Bytes& data, const Bytes& stream) {
  // The 24 bytes start as zeros, which leaves the reserved field valid. Unlike a chunked frame,
  // these carry the CRC-32 of the original data, so it can be checked only after decoding.
  Bytes f(24);
  std::memcpy(f.data(), "KVF1", 4);
  set_u32(f, TAVRIN_COMPRESS_FRAME_CODEC, codec);
  const uint64_t n = data.size();
  std::memcpy(f.data() + 8, &n, 8);
  set_u32(f, TAVRIN_COMPRESS_FRAME_CHECK, tavrin::platform::crc32(data.data(), data.size()));
  f.insert(f.end(), stream.begin(), stream.end());
  return f;
}

Bytes plain_stream(const Bytes& data) {
  tavrin::platform::xpress::PlainCompressor c;
  // The bound is the most the compressor can write for this length. The stream is then cut to the
  // bytes really written.
  Bytes s(tavrin::platform::xpress::plain_compress_bound(data.size()));
  std::size_t n = 0;
  EXPECT_EQ(c.compress(data.data(), data.size(), s.data(), s.size(), &n), tavrin::platform::xpress::Result::Ok);
  s.resize(n);
  return s;
}

Bytes huffman_stream(const Bytes& text) {
  // 512 symbols with codes of 9 bits each fill the code space exactly, so the table is complete
  // and every literal and match has a code.
  tavrin::testing_support::HuffmanStreamWriter w(std::vector<unsigned>(512, 9));
  for (unsigned char c : text) w.literal(c);
  // For "stitch" this copies 18 bytes from 6 bytes back. The match is longer than its distance and
  // so reads bytes it has just produced, which turns 6 literals into the word four times over.
  w.match(text.size(), text.size() * 3);
  Bytes s;
  w.end_block(&s);
  return s;
}

TEST_F(CompressBuffersTest, LegacyWholeBufferFrames) {
  const Bytes layer = layer_bytes(300000, 13);
  const Bytes word = {'s', 't', 'i', 't', 'c', 'h'};
  Bytes wordX4 = word;
  for (int i = 0; i < 3; ++i) wordX4.insert(wordX4.end(), word.begin(), word.end());
  Bytes back;
  EXPECT_EQ(decompress(legacy_frame(2, layer, plain_stream(layer)), &back), 1);
  EXPECT_TRUE(back == layer);
  EXPECT_NE(log_text().find("Buffer 0 legacy frame (kind 2) decoded in "), std::string::npos);
  EXPECT_EQ(decompress(legacy_frame(1, wordX4, huffman_stream(word)), &back), 1);
  EXPECT_EQ(back, wordX4);
  EXPECT_NE(log_text().find("Buffer 0 legacy frame (kind 1) decoded in "), std::string::npos);

  clear_log();
  Bytes broken = plain_stream(layer);
  // Half a stream ends before all the data is produced, so the decoder itself fails. The case
  // after it decodes fully and fails on the check value instead.
  broken.resize(broken.size() / 2);
  EXPECT_EQ(decompress(legacy_frame(2, layer, broken), &back), -3);
  EXPECT_NE(log_text().find("Buffer 0 legacy decompress: error="), std::string::npos) << log_text();
  Bytes wrongCheck = legacy_frame(1, wordX4, huffman_stream(word));
  wrongCheck[16] ^= 1;
  EXPECT_EQ(decompress(wrongCheck, &back), -3);
}

// ---- workers and log ------------------------------------------------------

TEST_F(CompressBuffersTest, WorkerCountFollowsProcessorsAndTasks) {
  const Bytes data = layer_bytes(40 * 262144, 14);  // 40 chunk tasks
  // The number of workers is the processor count, at least 1 and at most one per task: 64
  // processors still give 40 workers for 40 chunks, and a count of 0 gives one.
  struct Case {
    unsigned processors;
    const char* line;
  } cases[] = {
      {32, "Workers: 32, tasks: 40  |"},
      {64, "Workers: 40, tasks: 40  |"},
      {0, "Workers: 1, tasks: 40  |"},
      {3, "Workers: 3, tasks: 40  |"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.processors);
    tavrin::ext::SetProcessorCountForTesting(c.processors, true);
    clear_log();
    Bytes f = compress(data);
    EXPECT_NE(log_text().find(c.line), std::string::npos) << log_text();
    Bytes back;
    EXPECT_EQ(decompress(f, &back), 1);
    EXPECT_TRUE(back == data);
  }
}

// Threads of this process now.
std::size_t task_count() {
  std::size_t n = 0;
  // Linux keeps one entry per thread in this folder, the calling thread included.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Threads of this process once those just joined have left: a joined thread's
// entry can stay in /proc/self/task for a moment after pthread_join returns.
std::size_t task_count_settled_at(std::size_t expected) {
  std::size_t n = task_count();
  // Waits up to about two seconds and returns the last count either way, so a failed comparison
  // shows how many threads were really there.
  for (int i = 0; i < 2000 && n != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    n = task_count();
  }
  return n;
}

TEST_F(CompressBuffersTest, WorkersServeManyCallsFromThreadsInTurn) {
  tavrin::ext::SetProcessorCountForTesting(4, true);
  const Bytes data = layer_bytes(3 * 262144 + 999, 21);
  // Starts the workers as well as making the reference frame, so the count on the next line
  // already includes them.
  const Bytes expected = compress(data);
  const std::size_t threads = task_count();
  std::mutex m;
  std::condition_variable cv;
  int turn = 0;
  constexpr int kCalls = 15;
  auto caller = [&](int me) {
    for (int k = 0; k < kCalls; ++k) {
      // The lock is held for the whole round, calls included, so the two threads strictly take
      // turns. This covers a change of calling thread between calls, not calls that overlap.
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return turn % 2 == me; });
      Bytes f(data.size() + 24);
      Request r(1, {{data.data(), data.size(), f.data(), f.size()}});
      // The checks in this loop do not return on failure. Leaving early would skip the step to the
      // next turn and keep the other thread waiting for ever.
      EXPECT_EQ(r.call(), 1);
      f.resize(r.output(0));
      EXPECT_TRUE(f == expected) << "call " << k << " of thread " << me;
      Bytes back;
      EXPECT_EQ(decompress(f, &back), 1);
      EXPECT_TRUE(back == data);
      ++turn;
      cv.notify_all();
    }
  };
  std::thread a(caller, 0), b(caller, 1);
  a.join();
  b.join();
  // Read without the lock, which is fine once both threads have been joined.
  EXPECT_EQ(turn, 2 * kCalls);
  EXPECT_EQ(task_count_settled_at(threads), threads) << "workers are kept, not started per call";
}

TEST_F(CompressBuffersTest, UnloadingTheLibraryEndsItsWorkers) {
  const std::string path = std::string(TAVRIN_BIN_DIR) + "/libTavrinDLL.so";
  const Bytes data = layer_bytes(16 * 262144, 5);
  // Made by the copy linked into the test program. Its workers exist before the threads are
  // counted, so what comes on top later belongs to the loaded library.
  const Bytes expected = compress(data);
  const std::size_t threads = task_count();
  // The second round shows that the library can be loaded again after its workers have ended, and
  // that it then serves calls as before.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    // The symbol is looked up in this handle and called directly. Request::call() would reach the
    // linked copy and leave the loaded library idle.
    auto call = reinterpret_cast<double (*)(void*)>(::dlsym(library, "CompressBuffers"));
    ASSERT_NE(call, nullptr);
    for (int k = 0; k < 3; ++k) {
      Bytes f(data.size() + 24);
      Request r(1, {{data.data(), data.size(), f.data(), f.size()}});
      EXPECT_EQ(call(r.bytes().data()), 1);
      f.resize(r.output(0));
      EXPECT_TRUE(f == expected);
    }
    ASSERT_EQ(::dlclose(library), 0);
    // With RTLD_NOLOAD, dlopen loads nothing and returns a handle only if the library is still in
    // the process. A successful dlclose alone does not show that it has gone.
    EXPECT_EQ(::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";
    EXPECT_EQ(task_count_settled_at(threads), threads);
  }
}

TEST_F(CompressBuffersTest, EachCallAppendsItsReport) {
  const Bytes data = pattern_bytes(1 << 20, "\x01\x02\x03\xFF");
  const Bytes f = compress(data);
  Bytes back;
  ASSERT_EQ(decompress(f, &back), 1);
  const std::string log = log_text();
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // log begins with the banner.
  EXPECT_EQ(log.rfind("\n=== CompressBuffers DLL hit ", 0), 0u) << log;
  // The lines may appear anywhere and in any order. The numbers follow from the layouts: a request
  // with one record has 16 + 48 = 64 bytes, and 1 MiB is four fill chunks in a frame of 24 + 8 + 4
  // * 16 = 96 bytes.
  const char* lines[] = {
      "Build: ",
      "; mode 0=decompress, 1=compress\n",
      "Header: bytes=64 version=1 mode=1 count=1\n",
      "Header: bytes=64 version=1 mode=0 count=1\n",
      "Buffer 0: source=0x",
      "Buffer 0 compress: rawBytes=1048576 storedBytes=96 chunks=4 (fill 4, xpress 0, raw 0)  ",
      "Buffer 0 decompress: rawBytes=1048576 storedBytes=96 chunks=4 (fill 4, xpress 0, raw 0)  ",
      "Buffer 0 result: status=1 outputBytes=96 WindowsError=0\n",
      "Buffer 0 result: status=1 outputBytes=1048576 WindowsError=0\n",
      ", tasks: 4  |  setup ",
      "RETURN 1  total ",
  };
  for (const char* l : lines) EXPECT_NE(log.find(l), std::string::npos) << l;
  // The search starts past the beginning of the first banner, so a match proves that the second
  // call added to the log and did not replace it.
  EXPECT_NE(log.find("\n\n=== CompressBuffers DLL hit ", 10), std::string::npos) << "second banner";
}

TEST_F(CompressBuffersTest, NoLogFolderChangesNothing) {
  // A file where the log folder should be: no log, same results.
  ::setenv("XDG_RUNTIME_DIR", "/proc/self/nonexistent", 1);
  // The path set above lies under /proc, where no folder can be created, so both calls run without
  // a log. The next test's SetUp points the variable at a new folder again.
  const Bytes data = layer_bytes(300000, 15);
  const Bytes f = compress(data);
  Bytes back;
  EXPECT_EQ(decompress(f, &back), 1);
  EXPECT_TRUE(back == data);
}

}  // namespace
