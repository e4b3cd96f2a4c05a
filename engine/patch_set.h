// The folder patch set: a manifest of paths with a KVT patch for every changed
// file, its writer, its streaming reader and the rules of a path within it.
#pragma once

#include "system/integers.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace patch_set {

const uint8 magic[4] = {'K', 'V', 'T', 'S'};
enum Flags : uint8 {
  on_a = 1,
  on_b = 2,
  folder_a = 4,
  folder_b = 8,
  executable_a = 16,
  executable_b = 32,
};
constexpr uint8 known_flags = 63;
// The end record's least: its 0x80, a one-byte count and the checksum.
constexpr uint64 smallest_end_record = 6;
// The longest path a set may carry, in bytes.
constexpr size_t longest_path = 65535;

struct Entry {
  std::string path;
  uint8 flags = 0;
  uint64 size_a = 0, size_b = 0;
  uint32 crc_a = 0, crc_b = 0;
  uint64 patch_size = 0;   // 0: no patch bytes
  uint64 patch_offset = 0; // where the patch bytes start in the set (the reader fills it in)

  bool has(bool side_b) const { return flags & (side_b ? on_b : on_a); }
  bool is_folder(bool side_b) const { return flags & (side_b ? folder_b : folder_a); }
  bool is_file(bool side_b) const { return has(side_b) && !is_folder(side_b); }
  bool executable(bool side_b) const { return flags & (side_b ? executable_b : executable_a); }
  // A file on at least one side: the entry has sizes, checksums and a patch size.
  bool has_file() const { return is_file(false) || is_file(true); }
  // A file on both sides with equal sizes and checksums: it carries no patch bytes.
  bool unchanged_file() const {
    return is_file(false) && is_file(true) && size_a == size_b && crc_a == crc_b;
  }
  // Every other file entry carries a KVT patch from A's bytes to B's.
  bool carries_patch() const { return has_file() && !unchanged_file(); }
};

// True when the first bytes are a set's magic (a plain .kvt begins with "KVT1").
bool is_set(const uint8 *bytes, size_t n);

// Where the reader takes its bytes: any offset, any order (a file natively, memory on the page).
class ByteSource {
public:
  virtual uint64 size() const = 0;
  virtual bool read_at(uint64 offset, uint8 *data, size_t n) = 0; // false on a failed read
protected:
  ~ByteSource() = default;
};
// Where the writer puts the set: in order, plus write_at for the 8-byte patch size filled in
// afterwards.
class ByteSink {
public:
  virtual bool write(const uint8 *data, size_t n) = 0;
  virtual bool write_at(uint64 offset, const uint8 *data, size_t n) = 0;

protected:
  ~ByteSink() = default;
};

// Why a set is refused, each with the entry it names where there is one.
enum class SetFault {
  none,
  not_a_set,         // no magic
  truncated,         // the bytes end inside an entry or before the end record
  unreadable,        // a read failed
  manifest_checksum, // the manifest checksum disagrees
  trailing_bytes,    // bytes after the end record
  bad_flags, // unknown bits, a path on neither side, a folder or executable bit on a side without
             // the path, ...
  bad_sizes, // sizes/checksums given where a side lacks the file, or a changed file without patch
             // bytes
  out_of_order, // not after the previous path in byte order
  duplicate, // the same path twice (byte for byte, or, when folding case, differing only in case)
  through_file, // a path whose parent folder on a side it is on is not a folder recorded on that
                // side
  bad_name,     // see NameFault
  wrong_count,  // the end record's entry count is not the number of entries read
};

// The rules of a single path, system-free. With windows_rules also Windows' reserved names (CON,
// PRN, AUX, NUL, COM1-9, LPT1-9, with any extension, any case), reserved characters (< > : " | ?
// *), and trailing dots or spaces.
enum class NameFault {
  none,
  empty,
  absolute,
  drive_letter,
  dot_dot,
  empty_component,
  dot_component,
  backslash,
  control_character, // NUL and every byte below 0x20, and 0x7F
  not_utf8,
  windows_reserved_name,
  windows_reserved_character,
  trailing_dot_or_space,
  too_long, // more than longest_path bytes
};
NameFault check_path(const char *path, size_t n, bool windows_rules);
inline NameFault check_path(const std::string &path, bool windows_rules) {
  return check_path(path.data(), path.size(), windows_rules);
}

// The paths a reader has seen, for duplicates and parents: each once in an
// arena, with a hash table over them.
class SeenPaths;

// Streams the entries of a set. First pass: open(), then next() until it returns false; fault()
// says why it stopped (none at a well-formed end, after which the manifest checksum has been
// checked). The reader keeps the paths it has seen in a compact form (for duplicates and
// through_file), a few dozen bytes an entry.
class Reader {
public:
  Reader(ByteSource &source, bool windows_rules, bool fold_case);
  ~Reader();
  Reader(const Reader &) = delete;
  Reader &operator=(const Reader &) = delete;

  bool open();             // checks the magic
  bool next(Entry &entry); // the next entry, checked; false at the end or at a fault
  SetFault fault() const { return fault_; }
  NameFault name_fault() const { return name_fault_; } // with SetFault::bad_name
  const std::string &fault_path() const {
    return fault_path_;
  } // the entry the fault names, when there is one
  uint64 entry_count() const { return count_; }

private:
  bool fail(SetFault fault, const std::string &path);
  bool fill(size_t n);
  bool take(uint8 *data, size_t n);
  int take_byte();
  bool read_end_record();

  ByteSource &source_;
  bool windows_rules_, fold_case_;
  bool opened_ = false, ended_ = false;
  SetFault fault_ = SetFault::none;
  NameFault name_fault_ = NameFault::none;
  std::string fault_path_;
  uint64 count_ = 0;
  uint64 size_ = 0;
  uint32 manifest_ = 0xFFFFFFFF; // the checksum's register over the manifest so far
  // Read ahead: buffer_[begin_, end_) holds the set's bytes from offset_ on.
  std::vector<uint8> buffer_;
  size_t begin_ = 0, end_ = 0;
  uint64 offset_ = 0;
  std::string previous_;
  std::unique_ptr<SeenPaths> seen_;
};

// Writes a set: begin(), then for each entry in ascending byte order add(entry) followed by exactly
// entry.patch_size patch bytes through patch_bytes() (or, when the size is not known beforehand,
// add() with patch_size 0 then patch_bytes() as they come, then end_patch(), which writes the size
// in its place), then finish(). Every call returns false once a write failed or the calls came out
// of turn.
class Writer {
public:
  explicit Writer(ByteSink &sink);
  bool begin();
  bool add(const Entry &entry);
  bool patch_bytes(const uint8 *data, size_t n);
  bool end_patch();
  bool finish();

private:
  bool put(const uint8 *data, size_t n, bool in_manifest);
  bool close_entry();

  ByteSink &sink_;
  bool ok_ = true, begun_ = false, finished_ = false;
  uint64 position_ = 0, count_ = 0;
  uint32 manifest_ = 0xFFFFFFFF;
  std::string previous_;
  // The current entry's patch: where its size field is, the size announced
  // (0 when it is counted as it comes) and the bytes written so far.
  bool in_patch_ = false, counted_ = false;
  uint64 size_field_ = 0, announced_ = 0, written_ = 0;
};

} // namespace patch_set
