// The stb TrueType reader assembles 32-bit big-endian fields with shifts. A
// field whose top byte is 128 or more must read as its unsigned value, not
// trip undefined behaviour (the sanitizers halt the test if it does).
#include <gtest/gtest.h>
#include <stb_truetype.h>

#include <array>
#include <cstdint>

namespace {

struct CollectionCase {
  const char* name;
  std::array<unsigned char, 4> version;
  std::array<unsigned char, 4> count;
  int expected;
};

TEST(StbTrueTypeFields, CollectionHeadersWithHighBytesReadWithoutOverflow) {
  // A font collection header: "ttcf", version, font count, first offset.
  const CollectionCase cases[] = {
      {"unknown version with the top bit set", {0x80, 0, 0, 0}, {0, 0, 0, 1}, -1},
      {"known version, negative count", {0, 1, 0, 0}, {0x80, 0, 0, 0}, -1},
      {"known version, offset with the top bit set", {0, 1, 0, 0}, {0, 0, 0, 1}, static_cast<int>(0xFF000010u)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<unsigned char, 32> data{};
    data[0] = 't';
    data[1] = 't';
    data[2] = 'c';
    data[3] = 'f';
    for (int i = 0; i < 4; ++i) {
      data[4 + i] = c.version[i];
      data[8 + i] = c.count[i];
    }
    data[12] = 0xFF;
    data[15] = 0x10;
    EXPECT_EQ(stbtt_GetFontOffsetForIndex(data.data(), 0), c.expected);
  }
}

}  // namespace
