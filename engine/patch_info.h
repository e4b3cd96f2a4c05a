// What `kvt info` and `kvt check` tell about a patch, read without applying it.
#pragma once

#include "engine/patch_engine.h"
#include "engine/patch_set.h"

#include <cstddef>
#include <string>

struct PatchInfo {
  // Why the patch is not well-formed; null when it is.
  const char *fault = nullptr;
  // The file is long enough for a patch and begins with "KVT1": only then do
  // its fields mean anything.
  bool is_patch = false;
  // The magic and both sizes were read, each in 64 bits as apply reads them.
  bool has_sizes = false;
  uint64 size_a = 0;
  uint64 size_b = 0;
  // The patch is long enough to hold the three checksums.
  bool has_checksums = false;
  uint32 crc_a = 0;
  uint32 crc_b = 0;
  uint32 crc_patch = 0;          // as stored
  uint32 crc_patch_computed = 0; // of every byte before the stored one
  // Counted over the whole patch; meaningful only when it is well-formed.
  uint64 hunks = 0;
  // The data bytes that fall on a position of the longer file, where apply
  // changes a byte; data past the end of both files is not counted.
  uint64 changed_bytes = 0;

  bool checksum_holds() const { return has_checksums && crc_patch == crc_patch_computed; }
};

// Reads the patch's fields and walks its hunks, never past patch + size, by
// the rules apply follows: a patch is well-formed exactly when apply can
// place every hunk. Positions of files under 4 GiB count modulo 2^32; those
// of larger files are whole, and a hunk that passes 2^64 is not well-formed.
PatchInfo read_patch_info(const uint8 *patch, size_t size);

// Why a patch set is refused, as the end of a line about it: "is out of
// order", "begins with no patch set's magic"; the entry it names, if any,
// is told before it.
const char *set_fault_text(patch_set::SetFault fault);
// Why a path may not be in a patch set: "it is absolute".
const char *name_fault_text(patch_set::NameFault fault);

// A path of a set as a line shows it: a control character, which the
// reader refuses in a path, as \xNN, so that the line shows where it is.
std::string shown_path(const std::string &path);

// One entry of a patch set as `kvt info` shows it.
enum class SetChange {
  changed,
  added,
  removed,
  unchanged,
  folder_added,
  folder_removed,
  folder,
  file_to_folder,
  folder_to_file
};
SetChange set_change(const patch_set::Entry &entry);
