// Reads a patch's sizes, checksums and hunks without applying it, through the
// format's reader as apply reads them.
#include "engine/patch_info.h"

#include "engine/crc32_fold.h"
#include "engine/format.h"

#include <algorithm>
#include <cstring>

using namespace patch_format;

PatchInfo read_patch_info(const uint8 *patch, size_t size) {
  PatchInfo info;
  if (size < minimum_size) {
    info.fault = "shorter than 18 bytes";
    return info;
  }
  const uint8 *trailer = patch + size - trailer_size;
  Trailer stored = read_trailer(trailer);
  info.has_checksums = true;
  info.crc_a = stored.crc_a;
  info.crc_b = stored.crc_b;
  info.crc_patch = stored.crc_patch;
  info.crc_patch_computed = ~crc32_fold(0xFFFFFFFF, patch, size - 4);

  if (std::memcmp(patch, magic, sizeof magic) != 0) {
    info.fault = "does not begin with \"KVT1\"";
    return info;
  }
  info.is_patch = true;
  Header header;
  if (read_header(patch, size, header) != PatchResult::ok) {
    info.fault = "the file sizes are damaged";
    return info;
  }
  info.has_sizes = true;
  info.size_a = header.size_a;
  info.size_b = header.size_b;

  // Data at or past the end of both files is read and skipped: it is legal,
  // but it changes no byte.
  const uint64 longer = std::max(header.size_a, header.size_b);
  BytesSource hunks{patch + header.length, trailer};
  HunkFault fault = walk_hunks(
      hunks, header.wide(),
      [&](uint64 at, const uint8 *, size_t n) {
        if (at < longer) info.changed_bytes += std::min<uint64>(n, longer - at);
        return true;
      },
      &info.hunks);
  switch (fault) {
  case HunkFault::none: break;
  case HunkFault::unended_skip: info.fault = "a hunk's position is damaged"; return info;
  case HunkFault::unended_run: info.fault = "a hunk runs into the checksums"; return info;
  default: info.fault = "a hunk's position is wider than 64 bits"; return info;
  }
  return info;
}
