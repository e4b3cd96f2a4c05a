// Builds patches byte by byte.
#include "patch_bytes.h"

#include "engine/patch_engine.h"

namespace {
std::string le32(std::uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += char(value >> (8 * i) & 0xFF);
  return bytes;
}
} // namespace

// Base 128, least significant group first; each continuation stands for one
// more of the remaining value, so that every value has one encoding.
std::string varint(std::uint64_t v) {
  std::string bytes;
  for (;;) {
    char low = char(v & 0x7F);
    v >>= 7;
    if (v == 0) return bytes + char(low | 0x80);
    bytes += low;
    --v;
  }
}

std::string patch_bytes(const std::string &size_a, const std::string &size_b,
                        const std::vector<Hunk> &hunks, std::uint32_t crc_a, std::uint32_t crc_b) {
  std::string patch = "KVT1" + size_a + size_b;
  for (const Hunk &hunk : hunks)
    patch += (hunk.skip_field.empty() ? varint(hunk.skip) : hunk.skip_field) + hunk.data + '\0';
  patch += le32(crc_a) + le32(crc_b);
  return patch + le32(crc32(reinterpret_cast<const uint8 *>(patch.data()), uint32(patch.size())));
}

std::string patch_of_sizes(std::uint64_t size_a, std::uint64_t size_b,
                           const std::vector<Hunk> &hunks, std::uint32_t crc_a,
                           std::uint32_t crc_b) {
  return patch_bytes(varint(size_a), varint(size_b), hunks, crc_a, crc_b);
}
