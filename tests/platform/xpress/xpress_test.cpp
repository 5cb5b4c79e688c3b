// The XPRESS codecs: the published Plain LZ77 examples, round trips through
// the compressor, the capacity contract, and corrupt input for both decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/huffman_stream_writer.hpp"
#include "xpress/xpress.hpp"

namespace tavrin::platform::xpress {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes from_hex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

Bytes compress(const Bytes& in) {
  PlainCompressor c;
  Bytes out(plain_compress_bound(in.size()));
  std::size_t written = 0;
  EXPECT_EQ(c.compress(in.data(), in.size(), out.data(), out.size(), &written), Result::Ok);
  out.resize(written);
  return out;
}

Result decompress(const Bytes& in, std::size_t capacity, Bytes* out) {
  out->assign(capacity, 0);
  std::size_t produced = 0;
  Result r = plain_decompress(in.data(), in.size(), out->data(), capacity, &produced);
  EXPECT_LE(produced, capacity);
  out->resize(produced);
  return r;
}

struct Vector {
  const char* name;
  Bytes input;
  Bytes compressed;
};

std::vector<Vector> reference_vectors() {
  Bytes letters = text("abcdefghijklmnopqrstuvwxyz");
  Bytes lettersStream = from_hex("3f000000");
  lettersStream.insert(lettersStream.end(), letters.begin(), letters.end());
  return {
      {"letters", letters, lettersStream},
      {"abc x100", text(repeat("abc", 100)), from_hex("ffffff1f6162631700" "0fff2601")},
  };
}

TEST(PlainLz77, DecodesTheReferenceExamples) {
  for (const auto& v : reference_vectors()) {
    SCOPED_TRACE(v.name);
    Bytes out;
    ASSERT_EQ(decompress(v.compressed, v.input.size() + 100, &out), Result::Ok);
    EXPECT_EQ(out, v.input);
  }
}

TEST(PlainLz77, EncodesTheReferenceExamplesByteForByte) {
  for (const auto& v : reference_vectors()) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(compress(v.input), v.compressed);
  }
}

// Random bytes with a copy of their start of exactly `length` bytes appended,
// so that one long match of that length follows (length thresholds of the
// encoding: 10 is the first with a half byte, 25 with a byte, 280 with 16
// bits, 65539 with 32 bits).
Bytes with_match_of(std::size_t length, std::mt19937& rng) {
  Bytes data(300);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  for (std::size_t i = 0; i < length; ++i) data.push_back(data[i % 300]);
  data.push_back(static_cast<unsigned char>(data[length % 300] ^ 0x5A));
  for (int i = 0; i < 20; ++i) data.push_back(static_cast<unsigned char>(rng()));
  return data;
}

Bytes layer_like(std::size_t pixels, std::mt19937& rng) {
  // Runs of stitch colours with transparent gaps, like a stitch layer.
  Bytes data;
  data.reserve(pixels * 4);
  while (data.size() < pixels * 4) {
    const bool empty = rng() % 3 == 0;
    const uint32_t colour = empty ? 0 : (rng() & 0xFFFFFF) | 0xFF000000u;
    const std::size_t run = 1 + rng() % 40;
    for (std::size_t i = 0; i < run && data.size() < pixels * 4; ++i)
      for (int b = 0; b < 4; ++b) data.push_back(static_cast<unsigned char>(colour >> (8 * b)));
  }
  return data;
}

TEST(PlainLz77, RoundTrips) {
  std::mt19937 rng(7);
  std::vector<std::pair<std::string, Bytes>> cases;
  cases.emplace_back("empty", Bytes{});
  cases.emplace_back("one byte", Bytes{42});
  cases.emplace_back("three bytes", Bytes{1, 2, 3});
  cases.emplace_back("constant", Bytes(1 << 20, 0xEE));
  Bytes random(300000);
  for (auto& b : random) b = static_cast<unsigned char>(rng());
  cases.emplace_back("random", random);
  cases.emplace_back("layer", layer_like(250000, rng));
  for (std::size_t len : {4, 9, 10, 11, 24, 25, 26, 279, 280, 281, 65538, 65539, 65540, 200000})
    cases.emplace_back("match " + std::to_string(len), with_match_of(len, rng));
  // Repeats of every period the decoder copies in its own way: byte, pair,
  // pixel and pixel-pair patterns, periods below 8, below 16 and beyond.
  // Runs of 20 to 150 bytes, between a few random bytes, so that most
  // matches lie well inside the output.
  for (std::size_t period : {1, 2, 3, 4, 5, 8, 12, 16, 24, 40}) {
    Bytes repeated;
    while (repeated.size() < 100000) {
      for (std::size_t i = 0, n = 1 + rng() % 8; i < n; ++i) repeated.push_back(static_cast<unsigned char>(rng()));
      Bytes pattern(period);
      for (auto& b : pattern) b = static_cast<unsigned char>(rng());
      for (std::size_t i = 0, n = 20 + rng() % 131; i < n; ++i) repeated.push_back(pattern[i % period]);
    }
    cases.emplace_back("period " + std::to_string(period), repeated);
  }
  // Matches exactly 8192 bytes back (the farthest offset) and just beyond it.
  for (std::size_t gap : {8188, 8192, 8193}) {
    Bytes far(gap + 64);
    for (auto& b : far) b = static_cast<unsigned char>(rng());
    std::memcpy(far.data() + gap, far.data(), 64);
    cases.emplace_back("offset " + std::to_string(gap), far);
  }
  for (const auto& [name, input] : cases) {
    SCOPED_TRACE(name);
    Bytes stream = compress(input);
    EXPECT_LE(stream.size(), plain_compress_bound(input.size()));
    Bytes out;
    ASSERT_EQ(decompress(stream, input.size(), &out), Result::Ok);
    EXPECT_TRUE(out == input);
  }
}

TEST(PlainLz77, AReusedCompressorWritesWhatAFreshOneWrites) {
  // What one call leaves in the match table must not change the next stream,
  // nor must a call that ran out of room.
  std::mt19937 rng(11);
  Bytes random(5000);
  for (auto& b : random) b = static_cast<unsigned char>(rng());
  const std::vector<std::pair<std::string, Bytes>> inputs = {
      {"layer", layer_like(60000, rng)},  {"abc x100", text(repeat("abc", 100))},
      {"random", random},                 {"zeros", Bytes(100, 0)},
      {"other layer", layer_like(30000, rng)}, {"letters", text("abcdefghijklmnopqrstuvwxyz")},
  };
  PlainCompressor reused;
  for (const auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    Bytes small(input.size() / 8 + 4);
    std::size_t written = 0;
    reused.compress(input.data(), input.size(), small.data(), small.size(), &written);
    Bytes out(plain_compress_bound(input.size()));
    ASSERT_EQ(reused.compress(input.data(), input.size(), out.data(), out.size(), &written), Result::Ok);
    out.resize(written);
    EXPECT_EQ(out, compress(input));
  }
}

// Inputs whose streams use every item form, of lengths that end a pair's
// two parses at different times.
std::vector<std::pair<std::string, Bytes>> encoder_inputs() {
  std::mt19937 rng(13);
  std::vector<std::pair<std::string, Bytes>> inputs;
  inputs.emplace_back("empty", Bytes{});
  inputs.emplace_back("twelve bytes", text("abcabcabcabc"));
  inputs.emplace_back("thirteen bytes", text("abcabcabcabca"));
  inputs.emplace_back("layer", layer_like(65536, rng));
  inputs.emplace_back("short layer", layer_like(700, rng));
  Bytes random(20000);
  for (auto& b : random) b = static_cast<unsigned char>(rng());
  inputs.emplace_back("random", random);
  inputs.emplace_back("constant", Bytes(262144, 0xEE));
  for (std::size_t len : {9, 10, 24, 25, 63, 64, 65, 279, 280, 65539})
    inputs.emplace_back("match " + std::to_string(len), with_match_of(len, rng));
  return inputs;
}

struct Outcome {
  Result result;
  Bytes stream;
  bool operator==(const Outcome&) const = default;
};

Outcome single(PlainCompressor& c, const Bytes& input, std::size_t capacity) {
  Bytes out(capacity + 1);
  std::size_t written = 0;
  const Result r = c.compress(input.data(), input.size(), out.data(), capacity, &written);
  out.resize(r == Result::Ok ? written : 0);
  return {r, out};
}

// The encoder's streams stay byte for byte what they are: hashes of the
// streams it writes for inputs of sizes around 40 KiB, 64 KiB and a whole
// chunk, for data repeating 65536 bytes and more back, and for a match far
// longer than the offset limit. A faster match finder must find exactly the
// same matches; "alias" is an input where a table of positions kept modulo
// 65536 would take an entry from 65536 bytes back for a near match.
uint64_t fnv1a(const Bytes& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

Bytes random_bytes(std::size_t n, unsigned alphabet, std::mt19937& rng) {
  Bytes out(n);
  for (auto& b : out) b = static_cast<unsigned char>(rng() % alphabet);
  return out;
}

TEST(PlainLz77, StreamsStayByteForByteAcrossSizesAndFarRepeats) {
  std::mt19937 rng(17);
  std::vector<std::pair<std::string, Bytes>> inputs;
  for (std::size_t n : {40959, 40960, 40961, 57343, 65535, 65536, 65537, 98305, 262144})
    inputs.emplace_back("layer " + std::to_string(n), layer_like(n / 4, rng));
  // Offsets just past 65536, and a whole block of 65536 again.
  for (std::size_t gap : {65536, 65537, 65636, 73727}) {
    Bytes data = random_bytes(gap, 256, rng);
    data.insert(data.end(), data.begin(), data.begin() + 20000);
    inputs.emplace_back("repeat after " + std::to_string(gap), data);
  }
  // Few symbols: short matches at every distance, many beyond the offset limit.
  inputs.emplace_back("four symbols", random_bytes(200000, 4, rng));
  // A match far longer than 65536 bytes, then data that matches both
  // what came before the run and the run's end.
  Bytes run = random_bytes(30000, 256, rng);
  run.insert(run.end(), 150000, 0x11);
  const Bytes head(run.begin(), run.begin() + 5000);
  run.insert(run.end(), head.begin(), head.end());
  run.insert(run.end(), 3000, 0x11);
  Bytes tail = random_bytes(2000, 256, rng);
  run.insert(run.end(), tail.begin(), tail.end());
  inputs.emplace_back("long run", run);
  inputs.emplace_back("incompressible", random_bytes(150000, 256, rng));
  // Four bytes seen early, then, 65536 bytes on, where a parse stepping fast
  // through incompressible data passes them by, and again in a run a little
  // later: modulo 65536 the early entry would point at the passed-by copy.
  Bytes alias = random_bytes(70000, 256, rng);
  for (std::size_t at : {std::size_t{10}, std::size_t{10 + 65536}}) std::memset(alias.data() + at, 0x11, 4);
  std::memset(alias.data() + 10 + 65536 + 1000, 0x11, 200);
  inputs.emplace_back("alias", alias);

  const std::vector<uint64_t> expected = {
      0xf8a3455b8ffdfbfeull,
      0x0dcbfb71d67efd9cull,
      0x040b67fd8c756d4cull,
      0xc9c22ad959ad9be1ull,
      0x6bd598513c2f438eull,
      0x5e91caa1f0300b28ull,
      0xed6c3cda9afaf381ull,
      0xb9e8e051d653b904ull,
      0x99e90d7a6d98b600ull,
      0xdc828c25a70c0eddull,
      0x3a0d87e5133a8b2aull,
      0xb90e23b0e239650cull,
      0x2009bf91913f1f37ull,
      0x5a59654c1e018338ull,
      0x60d24d758ccb127dull,
      0xc2400e406d344d91ull,
      0x9430e322858dfe71ull,
  };
  PlainCompressor reused;
  std::vector<uint64_t> fresh, again;
  for (const auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    const Bytes stream = compress(input);
    Bytes out;
    ASSERT_EQ(decompress(stream, input.size(), &out), Result::Ok);
    EXPECT_TRUE(out == input);
    fresh.push_back(fnv1a(stream));
    again.push_back(fnv1a(single(reused, input, plain_compress_bound(input.size())).stream));
  }
  EXPECT_EQ(fresh, expected);
  EXPECT_EQ(again, expected);
}

TEST(PlainLz77, Avx2AndPortableMatchFindingWriteTheSameStreams) {
  std::vector<Outcome> withAvx2, portable;
  PlainCompressor c;
  for (bool allow : {true, false}) {
    plain_allow_avx2(allow);
    for (const auto& [name, input] : encoder_inputs()) {
      (allow ? withAvx2 : portable).push_back(single(c, input, plain_compress_bound(input.size())));
      (allow ? withAvx2 : portable).push_back(single(c, input, input.size() / 3));
    }
  }
  plain_allow_avx2(true);
  EXPECT_EQ(withAvx2, portable);
}

TEST(PlainLz77, CompressedRunsAreSmall) {
  EXPECT_LT(compress(Bytes(262144, 0)).size(), 64u);
  std::mt19937 rng(3);
  Bytes layer = layer_like(65536, rng);
  EXPECT_LT(compress(layer).size(), layer.size() / 3);
}

TEST(PlainLz77, ReportsAnOutputThatDoesNotFit) {
  std::mt19937 rng(11);
  Bytes random(5000);
  for (auto& b : random) b = static_cast<unsigned char>(rng());
  for (const Bytes& input : {text(repeat("abc", 100)), layer_like(3000, rng), random, Bytes{}}) {
    Bytes stream = compress(input);
    PlainCompressor c;
    Bytes out(stream.size());
    std::size_t written = 0;
    EXPECT_EQ(c.compress(input.data(), input.size(), out.data(), stream.size(), &written), Result::Ok);
    EXPECT_EQ(written, stream.size());
    for (std::size_t cap : {std::size_t{0}, stream.size() / 2, stream.size() - 1}) {
      SCOPED_TRACE(cap);
      EXPECT_EQ(c.compress(input.data(), input.size(), out.data(), cap, &written), Result::InsufficientBuffer);
    }
  }
  // Decoding into too small an output stops at its end.
  Bytes out;
  EXPECT_EQ(decompress(compress(Bytes(1000, 7)), 999, &out), Result::InsufficientBuffer);
  EXPECT_EQ(decompress(compress(text("abcdefghijklmnopqrstuvwxyz")), 25, &out), Result::InsufficientBuffer);
}

TEST(PlainLz77, RefusesCorruptStreams) {
  struct Case {
    const char* name;
    Bytes stream;
  } cases[] = {
      {"partial flag word", from_hex("000000")},
      {"literal flag without a byte", from_hex("00000000")},
      {"match before the start", from_hex("ffffffff0800")},
      {"half a token", from_hex("0000008f61" "17")},
      {"missing length byte", from_hex("ffffff1f6162631700" "0f")},
      {"missing 16-bit length", from_hex("ffffff1f6162631700" "0fff26")},
      {"16-bit length below its bias", from_hex("ffffff1f6162631700" "0fff0500")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    EXPECT_NE(decompress(c.stream, 4096, &out), Result::Ok);
  }
}

TEST(PlainLz77, SurvivesEveryTruncationAndByteFlip) {
  std::mt19937 rng(5);
  Bytes input = layer_like(3000, rng);
  Bytes stream = compress(input);
  for (std::size_t cut = 0; cut < stream.size(); ++cut) {
    Bytes part(stream.begin(), stream.begin() + static_cast<long>(cut));
    Bytes out;
    Result r = decompress(part, input.size(), &out);
    EXPECT_FALSE(r == Result::Ok && out == input) << "cut " << cut;
  }
  for (int trial = 0; trial < 2000; ++trial) {
    Bytes bad = stream;
    bad[rng() % bad.size()] ^= static_cast<unsigned char>(1 + rng() % 255);
    Bytes out;
    decompress(bad, input.size(), &out);  // must not read or write outside
  }
}

// ---- decoding paths -----------------------------------------------------

// Plain LZ77 items of any offset and length, written as the format has them,
// and the bytes they stand for.
class PlainItems {
 public:
  void literal(unsigned char c) {
    flag(0);
    stream_.push_back(c);
    out_.push_back(c);
  }
  // A match; returns where its length in 16 bits lies in the stream, or
  // SIZE_MAX when it has none.
  std::size_t match(std::size_t offset, std::size_t length) {
    flag(1);
    std::size_t wideAt = SIZE_MAX;
    const std::size_t m = length - 3;
    const auto high = static_cast<uint16_t>((offset - 1) << 3);
    put16(static_cast<uint16_t>(high | (m < 7 ? m : 7)));
    if (m >= 7) {
      const auto half = static_cast<unsigned char>(std::min<std::size_t>(m - 7, 15));
      if (nibble_ == SIZE_MAX) {
        nibble_ = stream_.size();
        stream_.push_back(half);
      } else {
        stream_[nibble_] |= static_cast<unsigned char>(half << 4);
        nibble_ = SIZE_MAX;
      }
      if (m >= 22) {
        if (m - 22 < 255) {
          stream_.push_back(static_cast<unsigned char>(m - 22));
        } else {
          stream_.push_back(255);
          wideAt = stream_.size();
          if (m <= 0xFFFF) {
            put16(static_cast<uint16_t>(m));
          } else {
            put16(0);
            for (int b = 0; b < 4; ++b) stream_.push_back(static_cast<unsigned char>(m >> (8 * b)));
          }
        }
      }
    }
    // A match reaching before the start (corrupt) stands for zeros here.
    for (std::size_t i = 0; i < length; ++i) out_.push_back(offset <= out_.size() ? out_[out_.size() - offset] : 0);
    return wideAt;
  }
  // Bytes the stream decodes to.
  std::size_t output_size() const { return out_.size(); }
  const Bytes& output() const { return out_; }
  // The stream: the last flag word's unused bits set, as the compressor
  // ends its streams.
  Bytes stream() const {
    Bytes s = stream_;
    if (count_ > 0) {
      const uint32_t word = (flags_ << (32 - count_)) | ((uint32_t{1} << (32 - count_)) - 1);
      for (int b = 0; b < 4; ++b) s[flagAt_ + b] = static_cast<unsigned char>(word >> (8 * b));
    }
    return s;
  }
  // Changes the stream byte at `at` (not the bytes decoded).
  void poke(std::size_t at, unsigned char v) { stream_[at] = v; }

 private:
  void flag(uint32_t bit) {
    if (count_ == 32) {
      for (int b = 0; b < 4; ++b) stream_[flagAt_ + b] = static_cast<unsigned char>(flags_ >> (8 * b));
      count_ = 0;
    }
    if (count_ == 0) {
      flagAt_ = stream_.size();
      stream_.insert(stream_.end(), 4, 0);
      flags_ = 0;
    }
    flags_ = (flags_ << 1) | bit;
    ++count_;
  }
  void put16(uint16_t v) {
    stream_.push_back(static_cast<unsigned char>(v));
    stream_.push_back(static_cast<unsigned char>(v >> 8));
  }
  Bytes stream_, out_;
  std::size_t flagAt_ = 0, nibble_ = SIZE_MAX;
  uint32_t flags_ = 0;
  unsigned count_ = 0;
};

// Random items over `bytes` of output: literal runs, matches of every offset
// below 80 and some far ones, lengths of every form up to 300 and a few of
// 16 and 32 bits, most of them short, as in stitch layers.
PlainItems random_items(std::size_t bytes, std::mt19937& rng) {
  PlainItems items;
  for (int i = 0; i < 100; ++i) items.literal(static_cast<unsigned char>(rng()));
  while (items.output_size() < bytes) {
    const unsigned kind = rng() % 100;
    if (kind < 8) {
      for (unsigned n = 1 + rng() % 40; n > 0; --n) items.literal(static_cast<unsigned char>(rng()));
      continue;
    }
    const std::size_t room = std::min<std::size_t>(items.output_size(), 8192);
    std::size_t offset = kind < 60 ? 1 + rng() % 80 : 1 + rng() % 8192;
    offset = std::min(offset, room);
    std::size_t length = 3 + rng() % 30;
    if (kind % 5 == 0) length = 3 + rng() % 300;
    if (kind == 99) length = 280 + rng() % 70000;
    items.match(offset, length);
  }
  return items;
}

struct Decoded {
  Result result;
  std::size_t produced;
  Bytes out;
  bool operator==(const Decoded&) const = default;
};

Decoded decode_at(int ceiling, const Bytes& stream, std::size_t capacity) {
  plain_decoder_ceiling(ceiling);
  Bytes out(capacity, 0);
  std::size_t produced = 0;
  const Result r = plain_decompress(stream.data(), stream.size(), out.data(), capacity, &produced);
  plain_decoder_ceiling(2);
  out.resize(std::min(produced, capacity));
  return {r, produced, out};
}

// The decoder's match copies (AVX-512 permutes, SSSE3 shuffles, portable
// copies, as far as the processor has them) give the bytes the items stand
// for, and the same results on streams that break off or do not fit.
TEST(PlainLz77, EveryDecodingPathDecodesEveryItemForm) {
  std::mt19937 rng(31);
  for (int trial = 0; trial < 4; ++trial) {
    const PlainItems items = random_items(200000 + 50000 * trial, rng);
    const Bytes stream = items.stream();
    const std::size_t size = items.output_size();
    for (int ceiling : {2, 1, 0}) {
      SCOPED_TRACE("trial " + std::to_string(trial) + ", level " + std::to_string(ceiling));
      const Decoded whole = decode_at(ceiling, stream, size + 1000);
      EXPECT_EQ(whole.result, Result::Ok);
      EXPECT_TRUE(whole.out == items.output());
      // Exactly the room, too little by one and by much, and a cut stream.
      EXPECT_EQ(decode_at(ceiling, stream, size).result, Result::Ok);
      for (std::size_t capacity : {size - 1, size / 2 + 13}) {
        const Decoded part = decode_at(ceiling, stream, capacity);
        EXPECT_EQ(part.result, Result::InsufficientBuffer);
        EXPECT_EQ(part, decode_at(0, stream, capacity));
        EXPECT_TRUE(std::equal(part.out.begin(), part.out.end(), items.output().begin()));
      }
      const Bytes cut(stream.begin(), stream.begin() + static_cast<long>(stream.size() * 2 / 3));
      EXPECT_EQ(decode_at(ceiling, cut, size), decode_at(0, cut, size));
    }
  }
}

TEST(PlainLz77, EveryDecodingPathRefusesTheSameCorruptItems) {
  std::mt19937 rng(37);
  // Corrupt items after a long good run, where the fast loop decodes: an
  // offset before the start (near the start, where one can be), a 16-bit
  // length below its bias, and flipped bytes anywhere.
  PlainItems early;
  for (int i = 0; i < 50; ++i) early.literal(static_cast<unsigned char>(rng()));
  for (int i = 0; i < 300; ++i) early.match(1 + rng() % 50, 3 + rng() % 20);
  early.match(early.output_size() + 1, 10);
  for (int i = 0; i < 300; ++i) early.match(1 + rng() % 50, 3 + rng() % 20);

  PlainItems lowLength = random_items(20000, rng);
  const std::size_t at = lowLength.match(4, 300);  // a 16-bit length, made 21 below
  for (int i = 0; i < 400; ++i) lowLength.match(1 + rng() % 50, 3 + rng() % 20);
  ASSERT_NE(at, SIZE_MAX);
  lowLength.poke(at, 21);
  lowLength.poke(at + 1, 0);

  for (const auto& [name, items] : {std::pair{"offset before the start", &early}, {"low 16-bit length", &lowLength}}) {
    SCOPED_TRACE(name);
    const Bytes stream = items->stream();
    for (int ceiling : {2, 1, 0}) {
      const Decoded d = decode_at(ceiling, stream, items->output_size());
      EXPECT_EQ(d.result, Result::BadData) << "level " << ceiling;
      EXPECT_EQ(d, decode_at(0, stream, items->output_size())) << "level " << ceiling;
    }
  }

  const PlainItems items = random_items(30000, rng);
  const Bytes good = items.stream();
  for (int trial = 0; trial < 300; ++trial) {
    Bytes bad = good;
    bad[rng() % bad.size()] ^= static_cast<unsigned char>(1 + rng() % 255);
    const Decoded portable = decode_at(0, bad, items.output_size());  // none reads or writes outside
    EXPECT_EQ(decode_at(1, bad, items.output_size()), portable);
    EXPECT_EQ(decode_at(2, bad, items.output_size()), portable);
  }
}

// A long match right after a run of literals that ends near the output's
// end: the run takes the fast loop past the room it keeps for its copies,
// and the match must then stop at the output's end rather than write on.
TEST(PlainLz77, EveryDecodingPathStopsAMatchAfterLiteralsAtTheOutputsEnd) {
  struct Case {
    std::size_t literalsBefore;  // in the match's flag word
    std::size_t room;            // output bytes past the literals
  } cases[] = {{28, 1}, {30, 64}, {31, 100}, {30, 127}};
  std::mt19937 rng(41);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.literalsBefore) + " literals, room " + std::to_string(c.room));
    PlainItems items;
    const std::size_t literals = 32 * 20 + c.literalsBefore;
    for (std::size_t i = 0; i < literals; ++i) items.literal(static_cast<unsigned char>(rng()));
    items.match(1, 300);
    for (int i = 0; i < 400; ++i) items.literal(static_cast<unsigned char>(rng()));
    const Bytes stream = items.stream();
    const std::size_t capacity = literals + c.room;
    for (int ceiling : {2, 1, 0}) {
      const Decoded d = decode_at(ceiling, stream, capacity);
      EXPECT_EQ(d.result, Result::InsufficientBuffer) << "level " << ceiling;
      EXPECT_TRUE(std::equal(d.out.begin(), d.out.end(), items.output().begin())) << "level " << ceiling;
    }
  }
}

// ---- LZ77+Huffman -------------------------------------------------------

std::vector<unsigned> flat_lengths() { return std::vector<unsigned>(512, 9); }

// Literals short, matches long: a complete code of lengths 8 (256 literals,
// half the code space... minus room) built as 255 literals of 8 bits, one
// literal and 256 match symbols sharing the rest.
std::vector<unsigned> skewed_lengths() {
  std::vector<unsigned> l(512, 0);
  for (unsigned s = 0; s < 255; ++s) l[s] = 8;  // 255/256 of the space
  l[255] = 10;                                  // 1/1024
  for (unsigned s = 256; s < 256 + 48; ++s) l[s] = 15;  // 48/32768
  l[256 + 16 * 2 + 15] = 11;  // offset 4..7 with an escaped length
  l[256 + 16 * 0 + 1] = 12;   // offset 1, length 4
  return l;
}

Result huffman(const Bytes& stream, std::size_t expected, Bytes* out) {
  out->assign(expected, 0);
  std::size_t produced = 0;
  Result r = huffman_decompress(stream.data(), stream.size(), out->data(), expected, &produced);
  EXPECT_LE(produced, expected);
  out->resize(produced);
  return r;
}

TEST(Lz77Huffman, DecodesLiteralsAndMatchesOfEveryLengthForm) {
  for (const auto& lengths : {flat_lengths(), skewed_lengths()}) {
    testing_support::HuffmanStreamWriter w(lengths);
    Bytes expect;
    for (unsigned char c : text("pixel")) {
      w.literal(c);
      expect.push_back(c);
    }
    auto add_match = [&](std::size_t offset, std::size_t length) {
      w.match(offset, length);
      for (std::size_t i = 0; i < length; ++i) expect.push_back(expect[expect.size() - offset]);
    };
    add_match(4, 300);   // 16-bit length
    add_match(5, 40);    // byte length
    add_match(4, 18);    // escape at its smallest byte value
    add_match(4, 17);    // the last length without an escape
    Bytes out;
    Bytes stream;
    w.end_block(&stream);
    ASSERT_EQ(huffman(stream, expect.size(), &out), Result::Ok);
    EXPECT_EQ(out, expect);
  }
}

TEST(Lz77Huffman, ContinuesAcrossBlocksOf65536Bytes) {
  // 150000 bytes: three blocks, matches reaching back into earlier blocks.
  testing_support::HuffmanStreamWriter w(flat_lengths());
  Bytes expect;
  Bytes stream;
  std::mt19937 rng(9);
  std::size_t blockEnd = 65536;
  while (expect.size() < 150000) {
    if (expect.size() >= blockEnd) {
      w.end_block(&stream);
      blockEnd += 65536;
    }
    if (expect.size() > 70000 && rng() % 4 == 0) {
      const std::size_t offset = 1 + rng() % 60000;
      const std::size_t length = std::min<std::size_t>(3 + rng() % 100, blockEnd - expect.size());
      if (length >= 3) {
        w.match(offset, length);
        for (std::size_t i = 0; i < length; ++i) expect.push_back(expect[expect.size() - offset]);
        continue;
      }
    }
    auto c = static_cast<unsigned char>(rng());
    w.literal(c);
    expect.push_back(c);
  }
  w.end_block(&stream);
  Bytes out;
  ASSERT_EQ(huffman(stream, expect.size(), &out), Result::Ok);
  EXPECT_TRUE(out == expect);
}

TEST(Lz77Huffman, RefusesCorruptStreams) {
  testing_support::HuffmanStreamWriter w(flat_lengths());
  for (unsigned char c : text("abcdefgh")) w.literal(c);
  w.match(8, 64);
  Bytes good;
  w.end_block(&good);
  Bytes out;
  ASSERT_EQ(huffman(good, 72, &out), Result::Ok);

  Bytes noCodes = good;
  std::fill(noCodes.begin(), noCodes.begin() + 256, 0);
  Bytes overFull = good;
  overFull[0] = 0x11;  // two 1-bit codes plus 510 9-bit codes
  Bytes badOffset = good;
  struct Case {
    const char* name;
    Bytes stream;
    std::size_t expected;
  } cases[] = {
      {"no table", Bytes(100, 0x99), 72},
      {"all lengths 0", noCodes, 72},
      {"over-full code", overFull, 72},
      {"shorter than its output", good, 200},
      {"truncated", Bytes(good.begin(), good.begin() + 258), 72},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(huffman(c.stream, c.expected, &out), Result::Ok);
  }
  // A match reaching before the start.
  testing_support::HuffmanStreamWriter early(flat_lengths());
  early.literal('a');
  early.match(2, 10);
  Bytes earlyStream;
  early.end_block(&earlyStream);
  EXPECT_EQ(huffman(earlyStream, 11, &out), Result::BadData);

  std::mt19937 rng(21);
  for (int trial = 0; trial < 300; ++trial) {
    Bytes bad = good;
    bad[rng() % bad.size()] ^= static_cast<unsigned char>(1 + rng() % 255);
    huffman(bad, 72, &out);  // must not read or write outside
  }
}

}  // namespace
}  // namespace tavrin::platform::xpress
