// The output's CRC-32 derived from the input's and the differences equals the
// CRC-32 of the output built and read whole, for every shape of change.
#include "engine/crc32_derive.h"
#include "engine/crc32_fold.h"
#include "engine/patch_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8>;

struct Difference {
  uint64 position;
  Bytes bytes;
};

struct Shape {
  const char *name;
  size_t input_size, output_size;
  std::vector<Difference> differences;
};

Bytes random_bytes(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes bytes(size);
  for (uint8 &byte : bytes) byte = uint8(rng() | 1); // no zero: a difference changes its byte
  return bytes;
}

// Differences of 1 to 64 bytes at `count` random positions below `limit`, ascending or not.
std::vector<Difference> scattered(size_t count, uint64 limit, bool ascending, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Difference> out;
  for (size_t i = 0; i < count; ++i)
    out.push_back({rng() % limit, random_bytes(1 + rng() % 64, unsigned(rng()))});
  if (ascending) {
    std::sort(out.begin(), out.end(),
              [](const Difference &a, const Difference &b) { return a.position < b.position; });
  }
  return out;
}

std::vector<Shape> shapes() {
  const size_t mib = size_t(1) << 20;
  return {
      {"no change", 5000, 5000, {}},
      {"empty to empty", 0, 0, {}},
      {"first and last byte", 5000, 5000, {{0, {0x5A}}, {4999, {0xA5}}}},
      {"grow, differences in the tail to its end",
       1000,
       1500,
       {{10, random_bytes(20, 1)}, {1200, random_bytes(300, 2)}}},
      {"grow, zero tail", 1000, 70000, {{999, {0x01}}}},
      {"grow from empty", 0, 300, {{100, random_bytes(50, 3)}}},
      {"shrink, differences past the end dropped",
       70000,
       1000,
       {{500, random_bytes(600, 4)}, {1100, random_bytes(900, 5)}}},
      {"shrink to empty", 4096, 0, {{0, random_bytes(4096, 6)}}},
      {"shrink, no difference", 3000, 2999, {}},
      {"wrap: positions going back, overlapping",
       4000,
       4000,
       {{2000, random_bytes(100, 7)},
        {50, random_bytes(3000, 8)},
        {2050, random_bytes(10, 9)},
        {2050, random_bytes(10, 9)}}},
      {"many scattered, ascending", mib, mib + 4096, scattered(3000, mib + 4096, true, 10)},
      {"many scattered, any order", mib, mib - 4096, scattered(3000, mib, false, 11)},
  };
}

TEST(Crc32Derivation, MatchesTheOutputReadWhole) {
  for (const Shape &shape : shapes()) {
    SCOPED_TRACE(shape.name);
    Bytes input = random_bytes(shape.input_size, 99);
    Bytes output(input.begin(), input.begin() + std::min(shape.input_size, shape.output_size));
    output.resize(shape.output_size, 0);
    Crc32Derivation derivation(shape.input_size, shape.output_size);
    for (const Difference &d : shape.differences) {
      for (size_t i = 0; i < d.bytes.size() && d.position + i < output.size(); ++i)
        output[d.position + i] ^= d.bytes[i];
      derivation.add_difference(d.position, d.bytes.data(), d.bytes.size());
    }
    uint32 dropped_crc = 0;
    if (shape.output_size < shape.input_size)
      dropped_crc =
          crc32(input.data() + shape.output_size, uint32(shape.input_size - shape.output_size));
    uint32 input_crc = crc32(input.data(), uint32(input.size()));
    EXPECT_EQ(derivation.output_crc(input_crc, dropped_crc),
              crc32(output.data(), uint32(output.size())));
  }
}

// Past 4 GiB nothing is read: the input is zeros, whose CRC-32 and the
// output's follow from carrying the register over them piece by piece.
TEST(Crc32Derivation, PositionsPastFourGiB) {
  const uint64 gib = uint64(1) << 30;
  const uint64 input_size = 5 * gib, output_size = 6 * gib + 7, at = 4 * gib + 3;
  Bytes change = random_bytes(33, 12);
  uint32 input_crc = ~crc32_shift(0xFFFFFFFFu, input_size);
  uint32 reg = crc32_fold(crc32_shift(0xFFFFFFFFu, at), change.data(), change.size());
  uint32 expected = ~crc32_shift(reg, output_size - at - change.size());
  Crc32Derivation derivation(input_size, output_size);
  derivation.add_difference(at, change.data(), change.size());
  EXPECT_EQ(derivation.output_crc(input_crc), expected);

  // Cut back to below 4 GiB: the dropped zeros' CRC-32 is that of zeros too.
  const uint64 cut = 3 * gib + 1;
  Crc32Derivation shrink(input_size, cut);
  shrink.add_difference(at, change.data(), change.size());
  EXPECT_EQ(shrink.output_crc(input_crc, ~crc32_shift(0xFFFFFFFFu, input_size - cut)),
            ~crc32_shift(0xFFFFFFFFu, cut));
}

} // namespace
