// Reads a patch's sizes, checksums and hunks without applying it.
#include "cli/patch_info.h"

#include "engine/crc32_fold.h"

namespace {

uint32 read_le32(const uint8 *bytes) {
  return uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24;
}

enum class Varint { whole, unended, too_wide };

// Decodes one variable-length integer from [*cursor, end). It is unended when
// its last byte does not come before `end`, too wide when its value is 2^64 or
// more; `value` is meaningful only when it is whole.
Varint read_varint(const uint8 *&cursor, const uint8 *end, uint64 &value) {
  value = 0;
  uint64 shift = 1;
  bool fits = true;
  while (cursor < end) {
    uint8 byte = *cursor++;
    uint64 part;
    if (fits && (__builtin_mul_overflow(uint64(byte & 0x7F), shift, &part) ||
                 __builtin_add_overflow(value, part, &value)))
      fits = false;
    if (byte & 0x80) return fits ? Varint::whole : Varint::too_wide;
    // Each continuation adds the next group's weight; past 2^63 that weight
    // alone is beyond 64 bits.
    if (shift > UINT64_MAX >> 7) fits = false;
    if (fits) {
      shift <<= 7;
      if (__builtin_add_overflow(value, shift, &value)) fits = false;
    }
  }
  return Varint::unended;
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
  Varint a = read_varint(cursor, trailer, info.size_a);
  Varint b = a == Varint::whole ? read_varint(cursor, trailer, info.size_b) : a;
  if (a == Varint::unended || b == Varint::unended) {
    info.fault = "the file sizes are damaged";
    return info;
  }
  if (a == Varint::too_wide || b == Varint::too_wide) {
    info.fault = "a file size is wider than 64 bits";
    return info;
  }
  info.has_sizes = true;

  // A hunk holds at least one data byte, all of them before the end of the
  // longer file; its terminator stands at most for the position right after
  // that end. `room` counts the positions from where the next hunk may start
  // to that end, so that no skip, however large, can wrap a position around.
  uint64 room = info.size_a > info.size_b ? info.size_a : info.size_b;
  while (cursor < trailer) {
    uint64 skip;
    switch (read_varint(cursor, trailer, skip)) {
    case Varint::unended: info.fault = "a hunk's position is damaged"; return info;
    case Varint::too_wide: info.fault = "a hunk's position is wider than 64 bits"; return info;
    case Varint::whole: break;
    }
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
    if (skip > room || data_bytes > room - skip) {
      info.fault = "a hunk lies past the end of both files";
      return info;
    }
    room -= skip + data_bytes;
    // The terminator uses its position up; at the end itself nothing is left.
    if (room > 0) --room;
    ++info.hunks;
    info.changed_bytes += data_bytes;
  }
  return info;
}
