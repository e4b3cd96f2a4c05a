// Builds patches byte by byte.
#include "tests/support/patch_bytes.h"

#include "engine/format.h"
#include "engine/patch_engine.h"

namespace {
// Puts the low byte first whatever the host's byte order: 0x5B64C2B0 becomes B0 C2 64 5B.
std::string le32(std::uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += char(value >> (8 * i) & 0xFF);
  return bytes;
}
} // namespace

std::string varint(std::uint64_t v) {
  uint8 bytes[patch_format::longest_varint];
  // The returned length sets the string's size, so a zero byte inside the encoding does not cut it
  // short.
  return std::string(reinterpret_cast<char *>(bytes), patch_format::encode_varint(v, bytes));
}

std::string patch_bytes(const std::string &size_a, const std::string &size_b,
                        const std::vector<Hunk> &hunks, std::uint32_t crc_a, std::uint32_t crc_b) {
  std::string bytes;
  // A skip_field goes in as it stands, so a hunk can carry a skip that varint() cannot take, such
  // as 2^64. The terminator is a char because the literal "\0" would append nothing.
  for (const Hunk &hunk : hunks)
    bytes += (hunk.skip_field.empty() ? varint(hunk.skip) : hunk.skip_field) + hunk.data + '\0';
  return patch_of_hunk_bytes(size_a, size_b, bytes, crc_a, crc_b);
}

std::string patch_of_hunk_bytes(const std::string &size_a, const std::string &size_b,
                                const std::string &hunks, std::uint32_t crc_a,
                                std::uint32_t crc_b) {
  std::string patch = "KVT1" + size_a + size_b + hunks + le32(crc_a) + le32(crc_b);
  // Computed last, over the finished bytes, so a patch with malformed hunks still carries a
  // matching checksum of its own.
  return patch + le32(crc32(reinterpret_cast<const uint8 *>(patch.data()), uint32(patch.size())));
}

std::string patch_of_sizes(std::uint64_t size_a, std::uint64_t size_b,
                           const std::vector<Hunk> &hunks, std::uint32_t crc_a,
                           std::uint32_t crc_b) {
  return patch_bytes(varint(size_a), varint(size_b), hunks, crc_a, crc_b);
}
