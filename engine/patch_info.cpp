// Reads a patch's sizes, checksums and hunks without applying it.
#include "engine/patch_info.h"

#include "engine/crc32_fold.h"

namespace {

uint32 read_le32(const uint8 *bytes) {
  return uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24;
}

// Decodes one variable-length integer from [*cursor, end) as the appliers do,
// in unsigned 64-bit arithmetic; false when its last byte does not come
// before `end`.
bool read_varint(const uint8 *&cursor, const uint8 *end, uint64 &value) {
  value = 0;
  uint64 shift = 1;
  while (cursor < end) {
    uint8 byte = *cursor++;
    value += (byte & 0x7F) * shift;
    if (byte & 0x80) return true;
    shift <<= 7;
    value += shift;
  }
  return false;
}

// How many of the positions [from, to) lie before `limit`.
uint64 positions_before(uint64 from, uint64 to, uint64 limit) {
  to = to < limit ? to : limit;
  return to > from ? to - from : 0;
}

} // namespace

PatchInfo read_patch_info(const uint8 *patch, size_t size) {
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
  info.crc_patch_computed = ~crc32_fold(0xFFFFFFFF, patch, size - 4);

  if (patch[0] != 'K' || patch[1] != 'V' || patch[2] != 'T' || patch[3] != '1') {
    info.fault = "does not begin with \"KVT1\"";
    return info;
  }
  info.is_patch = true;
  const uint8 *cursor = patch + 4;
  if (!read_varint(cursor, trailer, info.size_a) || !read_varint(cursor, trailer, info.size_b)) {
    info.fault = "the file sizes are damaged";
    return info;
  }
  info.has_sizes = true;

  // The hunks are walked as apply places them. For files under 4 GiB a
  // position counts modulo 2^32, so a skip may go back and a run may go on
  // at position 0; for larger files positions are whole and none may pass
  // 2^64. Data at or past the end of both files is read and skipped: it is
  // legal, but it changes no byte.
  const uint64 four_gib = uint64(1) << 32;
  const bool wide = info.size_a >= four_gib || info.size_b >= four_gib;
  const uint64 longer = info.size_a > info.size_b ? info.size_a : info.size_b;
  uint64 pos = 0;
  while (cursor < trailer) {
    uint64 skip;
    if (!read_varint(cursor, trailer, skip)) {
      info.fault = "a hunk's position is damaged";
      return info;
    }
    uint64 start = wide ? pos + skip : uint32(pos + skip);
    const uint8 *data = cursor;
    while (cursor < trailer && *cursor != 0) ++cursor;
    if (cursor == trailer) {
      info.fault = "a hunk runs into the checksums";
      return info;
    }
    uint64 data_bytes = uint64(cursor - data);
    ++cursor; // the terminator, which uses up a position of its own
    uint64 end = start + data_bytes;
    if (wide && (start < pos || end + 1 <= start)) {
      info.fault = "a hunk's position is wider than 64 bits";
      return info;
    }
    info.changed_bytes += positions_before(start, wide || end < four_gib ? end : four_gib, longer);
    if (!wide && end > four_gib) info.changed_bytes += positions_before(0, end - four_gib, longer);
    pos = wide ? end + 1 : uint32(end + 1);
    ++info.hunks;
  }
  return info;
}
