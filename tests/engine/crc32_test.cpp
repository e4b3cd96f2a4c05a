// Every CRC-32 variant the processor runs gives the one-byte table's result,
// whatever the length and the alignment of the data.
#include "engine/crc32_fold.h"
#include "tests/engine/engine_test_util.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct Extent {
  size_t offset, length;
};

// Lengths around every block size of the variants (16, 64, 128 and 256 bytes),
// at every alignment within a 16-byte block.
std::vector<Extent> extents() {
  std::vector<Extent> out;
  for (size_t length : {0,  1,  3,   4,   15,  16,  17,  31,  32,  33,   63,   64,       65,
                        79, 80, 127, 128, 129, 191, 255, 256, 257, 1000, 4096, 65536 + 7}) {
    for (size_t offset = 0; offset < 16; ++offset) out.push_back({offset, length});
  }
  return out;
}

class Crc32Variants : public testing::TestWithParam<size_t> {};

TEST_P(Crc32Variants, MatchTheByteTable) {
  size_t count;
  const Crc32Variant *variants = crc32_variants(&count);
  if (GetParam() >= count) GTEST_SKIP() << "not available on this processor";
  const Crc32Variant &variant = variants[GetParam()];
  SCOPED_TRACE(variant.name);
  std::mt19937 rng(7);
  Bytes data(65536 + 64);
  for (uint8 &byte : data) byte = uint8(rng());
  for (const Extent &e : extents()) {
    for (uint32 reg : {0xFFFFFFFFu, 0u, 0x12345678u}) {
      const uint8 *p = data.data() + e.offset;
      ASSERT_EQ(variant.fold(reg, p, e.length), crc32_fold_bytewise(reg, p, e.length))
          << "offset " << e.offset << " length " << e.length << " register " << reg;
    }
  }
  Bytes text = bytes_of("123456789");
  EXPECT_EQ(~variant.fold(0xFFFFFFFFu, text.data(), 9), 0xCBF43926u);
}

INSTANTIATE_TEST_SUITE_P(AllVariants, Crc32Variants, testing::Values(0, 1, 2, 3));

TEST(Crc32, TableAgreesWithTheBitwiseDefinition) {
  std::mt19937 rng(11);
  Bytes data(300);
  for (uint8 &byte : data) byte = uint8(rng());
  for (size_t length = 0; length <= data.size(); ++length) {
    ASSERT_EQ(crc32(data.data(), length), reference_crc32(data.data(), length)) << length;
  }
}

// A checksum taken in two pieces apart joins into the whole one's: the first
// piece's register carried over as many zero bytes as the second has, XOR
// the second's from 0.
TEST(Crc32, PiecesTakenApartJoin) {
  std::mt19937 rng(13);
  Bytes data((1 << 20) + 300);
  for (uint8 &byte : data) byte = uint8(rng());
  for (size_t second : {size_t(0), size_t(1), size_t(2), size_t(7), size_t(8), size_t(255),
                        size_t(256), size_t(1000), size_t(65536 + 7), size_t(1) << 20}) {
    for (size_t first : {0, 1, 300}) {
      for (uint32 reg : {0xFFFFFFFFu, 0u, 0x12345678u}) {
        uint32 whole = crc32_fold(reg, data.data(), first + second);
        uint32 head = crc32_fold(reg, data.data(), first);
        ASSERT_EQ(crc32_shift(head, second) ^ crc32_fold(0, data.data() + first, second), whole)
            << "pieces of " << first << " and " << second << " bytes, register " << reg;
      }
    }
  }
}

} // namespace
