// Every CRC-32 variant the processor runs gives the one-byte table's result,
// whatever the length and the alignment of the data.
#include "engine/crc32_fold.h"
#include "engine/file_crc32.h"
#include "tests/engine/engine_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

void write_bytes(const std::string &path, const Bytes &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// A file's checksum taken in pieces on threads is the checksum of its bytes,
// and so is that of the part after the split, whatever the piece size, the
// split (on a piece's edge or not) and the number of threads; the caller
// alone does it all when there are none.
TEST(FileCrc32, PiecesOnThreadsGiveTheFilesChecksum) {
  TempDir dir;
  std::mt19937 rng(17);
  struct Case {
    size_t size;
    uint64 piece;
  };
  for (Case c : {Case{0, 4096}, Case{1, 1}, Case{5000, 1}, Case{5000, 7}, Case{12288, 4096},
                 Case{100000, 4096}, Case{(1 << 20) + 17, 65536}, Case{(1 << 20) + 17, 1 << 22},
                 Case{600000, 300000}}) {
    Bytes data(c.size);
    for (uint8 &byte : data) byte = uint8(rng());
    write_bytes(dir.file("f"), data);
    InputFile file;
    ASSERT_TRUE(file.open(dir.file("f").c_str()));
    for (uint64 split : {uint64(0), uint64(c.size / 3), c.piece, uint64(c.size)}) {
      if (split > c.size) continue;
      for (unsigned threads : {0u, 3u}) {
        SCOPED_TRACE("size " + std::to_string(c.size) + ", pieces of " + std::to_string(c.piece) +
                     ", split at " + std::to_string(split) + ", threads " +
                     std::to_string(threads));
        FileCrc32 crc(file, split, c.piece);
        ASSERT_TRUE(crc.start(threads));
        uint64 last_told = 0;
        ASSERT_TRUE(crc.finish([&](uint64 done, uint64 total) {
          EXPECT_EQ(total, c.size);
          EXPECT_GE(done, last_told);
          last_told = done;
        }));
        EXPECT_EQ(crc.crc(), reference_crc32(data));
        EXPECT_EQ(crc.crc_after_split(),
                  reference_crc32(data.data() + split, size_t(c.size - split)));
      }
    }
  }
}

// A file that ends before the size it had when opened is a failed reading,
// on a thread or on the caller's (where the system lets another program
// shorten it meanwhile).
TEST(FileCrc32, AFileCutShortFails) {
  TempDir dir;
  write_bytes(dir.file("f"), Bytes(300000, 7));
  for (unsigned threads : {0u, 3u}) {
    InputFile file;
    ASSERT_TRUE(file.open(dir.file("f").c_str()));
    std::error_code cut;
    std::filesystem::resize_file(dir.file("f"), 100000, cut);
    if (cut) GTEST_SKIP() << "the system keeps an open file from being shortened";
    FileCrc32 crc(file, file.size(), 65536);
    ASSERT_TRUE(crc.start(threads));
    EXPECT_FALSE(crc.finish(nullptr)) << threads << " threads";
    std::filesystem::resize_file(dir.file("f"), 300000);
  }
}

} // namespace
