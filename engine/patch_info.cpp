// Reads a patch's sizes, checksums and hunks without applying it, through the
// format's reader as apply reads them.
#include "engine/patch_info.h"

#include "engine/crc32_fold.h"
#include "engine/format.h"

#include <algorithm>
#include <cstring>

using namespace patch_format;

// Turns patches and patch set entries into what a person is shown. A single patch is taken from
// its fixed ends inwards: the checksums at the tail, then the magic and sizes at the head, then
// the hunks between them. Each stage sets its flag in the result once its fields are filled, and
// the first failure puts a text in `fault` and returns with the earlier fields kept. The functions
// after it keep no state: they map set faults, path faults and entry flags to texts or kinds, and
// the texts are literals that nobody frees.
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
  // The last 4 bytes are the stored patch checksum itself, so they stay out of the sum. The
  // register starts at all ones and is inverted at the end, as standard CRC-32 requires.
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
  // The source ends where the trailer begins, so checksum bytes are not taken for hunk data.
  BytesSource hunks{patch + header.length, trailer};
  HunkFault fault = walk_hunks(
      hunks, header.wide(),
      [&](uint64 at, const uint8 *, size_t n) {
        // The test also keeps the unsigned `longer - at` from wrapping. With `longer` 10, a piece
        // of 4 bytes at 8 adds 2, and one at 10 adds nothing.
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

const char *set_fault_text(patch_set::SetFault fault) {
  using patch_set::SetFault;
  switch (fault) {
  case SetFault::none: return "holds";
  case SetFault::not_a_set: return "does not begin with \"KVTS\"";
  case SetFault::truncated: return "ends before its end record: it was cut short";
  case SetFault::unreadable: return "cannot be read to its end";
  case SetFault::manifest_checksum:
    return "is damaged: the checksum of its names, sizes and checksums does not hold";
  case SetFault::trailing_bytes: return "has bytes after its end record";
  case SetFault::bad_flags: return "has flags no patch set writes";
  case SetFault::bad_sizes: return "has sizes or checksums that do not fit its flags";
  // The order is by bytes, not by folder: "a.txt" comes before "a/b" because '.' is 0x2E and '/'
  // is 0x2F.
  case SetFault::out_of_order: return "is out of order: the paths must ascend";
  case SetFault::duplicate: return "appears twice (the folder may not tell names apart by case)";
  // The reader also raises this when the parent is recorded, but not as a folder on a side where
  // the entry exists.
  case SetFault::through_file: return "lies in a folder that the patch set does not record";
  // The set's reader notes the exact rule broken in a NameFault of its own, which name_fault_text
  // words.
  case SetFault::bad_name: return "has a name no folder may hold";
  case SetFault::wrong_count: return "counts another number of entries than it holds";
  }
  return "is damaged";
}

const char *name_fault_text(patch_set::NameFault fault) {
  using patch_set::NameFault;
  switch (fault) {
  case NameFault::none: return "it is a fine name";
  case NameFault::empty: return "it is empty";
  case NameFault::absolute: return "it is absolute";
  case NameFault::drive_letter: return "it names a drive";
  case NameFault::dot_dot: return "it leads out of its folder with \"..\"";
  case NameFault::empty_component: return "it has an empty component";
  case NameFault::dot_component: return "it has a \".\" component";
  case NameFault::backslash: return "it holds a backslash";
  case NameFault::control_character: return "it holds a control character";
  case NameFault::not_utf8: return "it is not UTF-8";
  case NameFault::windows_reserved_name: return "it is a name Windows reserves";
  case NameFault::windows_reserved_character: return "it holds a character Windows reserves";
  case NameFault::trailing_dot_or_space: return "it ends in a dot or a space";
  case NameFault::too_long: return "it is longer than 65,535 bytes";
  }
  return "it is not a fine name";
}

SetChange set_change(const patch_set::Entry &entry) {
  // The argument picks the side: false asks about A, true about B.
  bool folder_a = entry.is_folder(false), folder_b = entry.is_folder(true);
  bool file_a = entry.is_file(false), file_b = entry.is_file(true);
  if (folder_a && folder_b) return SetChange::folder;
  if (file_a && folder_b) return SetChange::file_to_folder;
  if (folder_a && file_b) return SetChange::folder_to_file;
  // The pairs with something on both sides are settled above, so a folder found here has no
  // counterpart on the other side.
  if (folder_b) return SetChange::folder_added;
  if (folder_a) return SetChange::folder_removed;
  if (!file_a) return SetChange::added;
  if (!file_b) return SetChange::removed;
  return entry.unchanged_file() ? SetChange::unchanged : SetChange::changed;
}

std::string shown_path(const std::string &path) {
  std::string shown;
  for (char c : path) {
    // Plain char may be signed: without the cast a UTF-8 byte such as 0xC3 could be negative, pass
    // the test below 0x20 and be escaped.
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      static const char hex[] = "0123456789ABCDEF";
      shown += "\\x";
      // High half first: byte 0x1B gives '1', then 'B'.
      shown += hex[byte >> 4];
      shown += hex[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}
