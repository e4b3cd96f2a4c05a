// The byte layer: the CRC-32, the variable-length integers and the byte stream.
#include "tests/engine/engine_test_util.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The file is closed before it is read, so that bytes still buffered by stdio reach it. The folder
// goes when the function returns, after the bytes have been copied out.
Bytes written_by(const std::function<void(PatchEngine &)> &write) {
  TempDir dir;
  std::string path = dir.file("out");
  PatchEngine engine;
  engine.output = fopen(path.c_str(), "wb");
  EXPECT_NE(engine.output, nullptr);
  write(engine);
  fclose(engine.output);
  return read_file(path);
}

struct VarintCase {
  uint64 value;
  Bytes encoding;
};
// The values include both sides of the first two length changes. 16511 is the last with two bytes:
// 7F, then (16511 >> 7) - 1 = 127 gives FF. For 16512 that step gives 128, which needs a third
// byte.
const VarintCase varint_table[] = {
    {0, {0x80}},
    {1, {0x81}},
    {127, {0xFF}},
    {128, {0x00, 0x80}},
    {255, {0x7F, 0x80}},
    {256, {0x00, 0x81}},
    {16511, {0x7F, 0xFF}},
    {16512, {0x00, 0x00, 0x80}},
    {4294967295u, {0x7F, 0x7E, 0x7E, 0x7E, 0x8E}},
};

TEST(Varint, EncodesAndDecodesTheTable) {
  for (const VarintCase &c : varint_table) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(written_by([&](PatchEngine &e) { e.write_varint(c.value); }), c.encoding);
    PatchEngine engine;
    engine.cursor = c.encoding.data();
    EXPECT_EQ(engine.read_varint(), c.value);
    EXPECT_EQ(engine.cursor, c.encoding.data() + c.encoding.size());
  }
}

TEST(Varint, LengthChangesExactlyAtEachBoundary) {
  const struct {
    uint64 first_value;
    size_t length;
  } boundaries[] = {{0, 1}, {128, 2}, {16512, 3}, {2113664, 4}, {270549120, 5}};
  // Each length adds a further power of 128 to the start of the next: 128 + 128^2 = 16512, and
  // 16512 + 128^3 = 2113664.
  for (const auto &b : boundaries) {
    SCOPED_TRACE(b.first_value);
    // 0 has no predecessor: 0 - 1 would wrap to the largest uint64.
    if (b.first_value > 0) {
      EXPECT_EQ(written_by([&](PatchEngine &e) { e.write_varint(b.first_value - 1); }).size(),
                b.length - 1);
    }
    EXPECT_EQ(written_by([&](PatchEngine &e) { e.write_varint(b.first_value); }).size(), b.length);
  }
}

TEST(Varint, RoundTripsAcrossTheThirtyTwoBitRange) {
  std::vector<uint64> values;
  for (uint64 v = 0; v < 70000; ++v) values.push_back(v);
  for (uint64 v = 70000; v <= 0xFFFFFFFFu; v += 65521) values.push_back(v);
  // v is 64 bits wide, so it can pass 0xFFFFFFFF and end the loop; a 32-bit counter would wrap to
  // 0.
  for (uint64 v = 0xFFFFFFFFu - 1000; v <= 0xFFFFFFFFu; ++v) values.push_back(v);
  Bytes stream = written_by([&](PatchEngine &e) {
    for (uint64 v : values) e.write_varint(v);
  });
  PatchEngine engine;
  engine.cursor = stream.data();
  // Stops at the first mismatch, since one value read with a wrong length shifts the reads after
  // it.
  for (uint64 v : values) ASSERT_EQ(engine.read_varint(), v);
  EXPECT_EQ(engine.cursor, stream.data() + stream.size());
}

TEST(ByteStream, WritesAndReadsFoldEveryByteIntoTheRegister) {
  Bytes text = bytes_of("123456789");
  PatchEngine writer;
  writer.crc = 0xFFFFFFFFu;
  Bytes written = written_by([&](PatchEngine &e) {
    e.crc = 0xFFFFFFFFu;
    for (uint8 byte : text) e.write_byte(byte);
    // The engine inside written_by is gone once it returns, so its register is carried out in
    // writer.
    writer.crc = e.crc;
  });
  EXPECT_EQ(written, text);
  EXPECT_EQ(~writer.crc, 0xCBF43926u);

  PatchEngine reader;
  reader.crc = 0xFFFFFFFFu;
  reader.cursor = text.data();
  for (uint8 byte : text) EXPECT_EQ(reader.read_byte(), byte);
  EXPECT_EQ(~reader.crc, 0xCBF43926u);
}

TEST(Crc32, CheckValueAndEmptyBuffer) {
  Bytes text = bytes_of("123456789");
  EXPECT_EQ(crc32(text.data(), 9), 0xCBF43926u);
  // With no byte folded in, the all-ones start value is inverted to 0.
  EXPECT_EQ(crc32(text.data(), 0), 0u);
  uint32 reg = 0xFFFFFFFFu;
  for (uint8 byte : text) reg = crc32_update(reg, byte);
  EXPECT_EQ(~reg, 0xCBF43926u);
}

} // namespace
