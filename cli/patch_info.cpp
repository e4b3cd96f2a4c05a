// Reads a patch's sizes, checksums and hunks without applying it.
#include "cli/patch_info.h"

namespace {

uint32 read_le32(const uint8 *bytes) {
  return uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24;
}

// Decodes one variable-length integer from [*cursor, end), wrapping modulo
// 2^64; false when it does not end before `end`. With `strict`, also false
// when it is longer than 5 bytes or does not fit in 32 bits, as no patch maker
// writes it.
bool read_varint(const uint8 *&cursor, const uint8 *end, uint64 &value, bool strict) {
  value = 0;
  uint64 shift = 1;
  for (int length = 0; cursor < end && (!strict || length < 5); ++length) {
    uint8 byte = *cursor++;
    value += (byte & 0x7F) * shift;
    if (byte & 0x80) return !strict || value <= UINT32_MAX;
    shift <<= 7;
    value += shift;
  }
  return false;
}

} // namespace

PatchInfo read_patch_info(const uint8 *patch, uint32 size) {
  PatchInfo info;
  if (size < 18) {
    info.fault = "shorter than 18 bytes";
    return info;
  }
  const uint8 *trailer = patch + size - 12;
  info.has_checksums = true;
  info.crc_a = read_le32(trailer);
  info.crc_b = read_le32(trailer + 4);
  info.crc_patch = read_le32(trailer + 8);
  info.crc_patch_computed = crc32(patch, size - 4);

  if (patch[0] != 'K' || patch[1] != 'V' || patch[2] != 'T' || patch[3] != '1') {
    info.fault = "does not begin with \"KVT1\"";
    return info;
  }
  info.is_patch = true;
  const uint8 *cursor = patch + 4;
  // Apply takes a size of any length and keeps its low 32 bits; so does info.
  uint64 size_a, size_b;
  if (!read_varint(cursor, trailer, size_a, false) ||
      !read_varint(cursor, trailer, size_b, false)) {
    info.fault = "the file sizes are damaged";
    return info;
  }
  info.has_sizes = true;
  info.size_a = static_cast<uint32>(size_a);
  info.size_b = static_cast<uint32>(size_b);

  // Positions in 64 bits, so that no skip can wrap them around. A hunk holds
  // at least one data byte, all of them before the end of the longer file;
  // its terminator stands at most for the position right after that end.
  uint64 end_of_files = info.size_a > info.size_b ? info.size_a : info.size_b;
  uint64 position = 0;
  while (cursor < trailer) {
    uint64 skip;
    if (!read_varint(cursor, trailer, skip, true)) {
      info.fault = "a hunk's position is damaged";
      return info;
    }
    position += skip;
    uint64 data_bytes = 0;
    while (cursor < trailer && *cursor != 0) {
      ++cursor;
      ++data_bytes;
    }
    if (cursor == trailer) {
      info.fault = "a hunk runs into the checksums";
      return info;
    }
    ++cursor; // the terminator
    if (data_bytes == 0) {
      info.fault = "a hunk holds no data";
      return info;
    }
    if (position + data_bytes > end_of_files) {
      info.fault = "a hunk lies past the end of both files";
      return info;
    }
    position += data_bytes + 1;
    ++info.hunks;
    info.changed_bytes += data_bytes;
  }
  return info;
}
