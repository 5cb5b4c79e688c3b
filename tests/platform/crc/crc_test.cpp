// The frame check values against their published check values, and the
// processor and table forms of CRC32C against each other.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "crc/crc.hpp"

namespace tavrin::platform {
namespace {

TEST(Crc, StandardCheckValues) {
  const char* digits = "123456789";
  EXPECT_EQ(crc32(digits, 9), 0xCBF43926u);
  EXPECT_EQ(crc32c(digits, 9), 0xE3069283u);
  EXPECT_EQ(crc32c_portable(digits, 9), 0xE3069283u);
  EXPECT_EQ(crc32(nullptr, 0), 0u);
  EXPECT_EQ(crc32c(nullptr, 0), 0u);
  const std::vector<unsigned char> zeros(32, 0);
  EXPECT_EQ(crc32c(zeros.data(), zeros.size()), 0x8A9136AAu);
}

TEST(Crc, ProcessorAndTableFormsAgree) {
  std::mt19937 rng(1);
  std::vector<unsigned char> data(300000);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  // Long inputs run as three streams over 4096-byte blocks: lengths around
  // one and several rounds of 12288 bytes, and a whole 256 KiB chunk. With
  // carry-less multiplication they fold 256, 64 and 16 bytes at a time from
  // 256 bytes on, the rest by the instruction: lengths around each of those.
  for (bool folding : {true, false}) {
    crc32c_allow_folding(folding);
    for (std::size_t offset : {0, 1, 3, 7}) {
      for (std::size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 255, 256, 257, 271, 272, 319, 320, 335, 511, 512, 513, 575,
                            1000, 12287, 12288, 12289, 12295, 24576, 65536, 262144}) {
        SCOPED_TRACE(testing::Message() << "folding " << folding << " offset " << offset << " length " << n);
        EXPECT_EQ(crc32c(data.data() + offset, n), crc32c_portable(data.data() + offset, n));
      }
    }
  }
  crc32c_allow_folding(true);
}

}  // namespace
}  // namespace tavrin::platform
