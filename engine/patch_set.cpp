// The folder patch set's writer, its streaming reader and the rules of a path.
#include "engine/patch_set.h"

#include "engine/crc32_fold.h"
#include "engine/format.h"

#include <cstring>

namespace patch_set {

namespace {

// The bytes read ahead of the reader's walk over the manifest.
constexpr size_t read_ahead = 1 << 16;

void put_le(uint64 value, uint8 *out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = uint8(value >> (8 * i));
}
uint64 get_le(const uint8 *bytes, size_t n) {
  uint64 value = 0;
  for (size_t i = 0; i < n; ++i) value |= uint64(bytes[i]) << (8 * i);
  return value;
}

int compare_bytes(const std::string &a, const std::string &b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The length of the well-formed UTF-8 sequence at p (shortest form, no
// surrogates, at most U+10FFFF), or 0.
size_t utf8_length(const uint8 *p, const uint8 *end) {
  uint8 first = p[0];
  if (first < 0x80) return 1;
  size_t length;
  uint8 low = 0x80, high = 0xBF; // the range of the second byte
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (size_t(end - p) < length || p[1] < low || p[1] > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
  }
  return length;
}

// Decodes the code point at p of well-formed UTF-8 and moves p past it.
uint32 next_code_point(const uint8 *&p) {
  uint8 first = *p++;
  if (first < 0x80) return first;
  size_t more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : 1;
  uint32 c = first & (0x3F >> more);
  for (size_t i = 0; i < more; ++i) c = c << 6 | (*p++ & 0x3F);
  return c;
}

// An even code point is the capital and the odd one after it the small letter.
uint32 even_capital(uint32 c) {
  return c | 1;
}
uint32 odd_capital(uint32 c) {
  return c & 1 ? c + 1 : c;
}

// The letter a folder that ignores case takes this one for: the small letter of
// ASCII, the Latin-1 Supplement, Latin Extended-A, Greek and Cyrillic.
uint32 fold_letter(uint32 c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c < 0x100) {
    if (c == 0xB5) return 0x3BC; // the micro sign is mu
    return c >= 0xC0 && c <= 0xDE && c != 0xD7 ? c + 32 : c;
  }
  if (c < 0x180) {
    // Dotted and dotless i, kra and n preceded by apostrophe have no pair.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149) return c;
    if (c == 0x178) return 0xFF;
    if (c == 0x17F) return 's';
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return odd_capital(c);
    return even_capital(c);
  }
  if (c >= 0x370 && c < 0x400) {
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c >= 0x3D8 && c <= 0x3EF) return even_capital(c);
    if (c >= 0x3FD) return c - 130;
    switch (c) {
    case 0x370:
    case 0x372:
    case 0x376:
    case 0x3F7:
    case 0x3FA: return c + 1;
    case 0x37F: return 0x3F3;
    case 0x386: return 0x3AC;
    case 0x38C: return 0x3CC;
    case 0x38E:
    case 0x38F: return c + 63;
    case 0x3C2: return 0x3C3; // final sigma
    case 0x3CF: return 0x3D7;
    case 0x3D0: return 0x3B2;
    case 0x3D1:
    case 0x3F4: return 0x3B8;
    case 0x3D5: return 0x3C6;
    case 0x3D6: return 0x3C0;
    case 0x3F0: return 0x3BA;
    case 0x3F1: return 0x3C1;
    case 0x3F5: return 0x3B5;
    case 0x3F9: return 0x3F2;
    default: return c;
    }
  }
  if (c >= 0x400 && c < 0x530) {
    if (c < 0x410) return c + 80;
    if (c < 0x430) return c + 32;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || c >= 0x4D0)
      return even_capital(c);
    if (c == 0x4C0) return 0x4CF;
    if (c >= 0x4C1 && c <= 0x4CE) return odd_capital(c);
  }
  return c;
}

uint64 mix(uint64 h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

bool is_reserved_character(uint8 c) {
  return c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

char lower_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 before any extension, in any case;
// Windows drops the spaces before the extension too.
bool is_reserved_name(const char *name, size_t n) {
  size_t base = 0;
  while (base < n && name[base] != '.') ++base;
  while (base > 0 && name[base - 1] == ' ') --base;
  char lower[4];
  if (base != 3 && base != 4) return false;
  for (size_t i = 0; i < 3; ++i) lower[i] = lower_ascii(name[i]);
  if (base == 3) {
    for (const char *reserved : {"con", "prn", "aux", "nul"}) {
      if (std::memcmp(lower, reserved, 3) == 0) return true;
    }
    return false;
  }
  return (std::memcmp(lower, "com", 3) == 0 || std::memcmp(lower, "lpt", 3) == 0) &&
         name[3] >= '1' && name[3] <= '9';
}

} // namespace

bool is_set(const uint8 *bytes, size_t n) {
  return n >= sizeof magic && std::memcmp(bytes, magic, sizeof magic) == 0;
}

NameFault check_path(const char *path, size_t n, bool windows_rules) {
  if (n == 0) return NameFault::empty;
  if (n > longest_path) return NameFault::too_long;
  if (path[0] == '/') return NameFault::absolute;
  if (n >= 2 && lower_ascii(path[0]) >= 'a' && lower_ascii(path[0]) <= 'z' && path[1] == ':')
    return NameFault::drive_letter;
  const uint8 *bytes = reinterpret_cast<const uint8 *>(path), *end = bytes + n;
  for (const uint8 *p = bytes; p < end;) {
    if (*p < 0x20 || *p == 0x7F) return NameFault::control_character;
    if (*p == '\\') return NameFault::backslash;
    size_t length = utf8_length(p, end);
    if (length == 0) return NameFault::not_utf8;
    p += length;
  }
  for (size_t start = 0; start <= n;) {
    size_t stop = start;
    while (stop < n && path[stop] != '/') ++stop;
    const char *name = path + start;
    size_t length = stop - start;
    if (length == 0) return NameFault::empty_component;
    if (length == 1 && name[0] == '.') return NameFault::dot_component;
    if (length == 2 && name[0] == '.' && name[1] == '.') return NameFault::dot_dot;
    if (windows_rules) {
      for (size_t i = 0; i < length; ++i) {
        if (is_reserved_character(uint8(name[i]))) return NameFault::windows_reserved_character;
      }
      if (is_reserved_name(name, length)) return NameFault::windows_reserved_name;
      if (name[length - 1] == '.' || name[length - 1] == ' ')
        return NameFault::trailing_dot_or_space;
    }
    start = stop + 1;
  }
  return NameFault::none;
}

// Each path is kept once as a record in an arena of large blocks: its flags,
// its length in two bytes, its bytes. An open-addressed table holds where
// the records are (plus one, so that 0 is an empty slot), by the hash of the
// path, of its folded letters when the reader folds case: a path equal to a
// recorded one byte for byte or when folding case lies on the same probe.
class SeenPaths {
public:
  explicit SeenPaths(bool fold_case) : fold_case_(fold_case) {}

  // The flags of the path recorded byte for byte, or -1.
  int flags_of(const char *path, size_t n) const {
    const uint8 *record = find(path, n, [&](const uint8 *r) {
      return length_of(r) == n && std::memcmp(r + 3, path, n) == 0;
    });
    return record ? record[0] : -1;
  }
  // Whether a recorded path is this one when folding case.
  bool has_folded(const char *path, size_t n) const {
    return find(path, n, [&](const uint8 *r) {
             return same_folded(reinterpret_cast<const uint8 *>(path), n, r + 3, length_of(r));
           }) != nullptr;
  }
  void add(const char *path, size_t n, uint8 flags) {
    if ((count_ + 1) * 10 > table_.size() * 7) grow();
    size_t record_size = 3 + n;
    if (used_ + record_size > block_size) {
      blocks_.emplace_back(new uint8[block_size]);
      used_ = 0;
    }
    uint8 *record = blocks_.back().get() + used_;
    record[0] = flags;
    put_le(n, record + 1, 2);
    std::memcpy(record + 3, path, n);
    place((uint64(blocks_.size() - 1) << block_bits | used_) + 1, hash(record + 3, n));
    used_ += record_size;
    ++count_;
  }

private:
  static constexpr unsigned block_bits = 17; // room for the longest path's record
  static constexpr size_t block_size = size_t(1) << block_bits;

  static size_t length_of(const uint8 *record) { return size_t(get_le(record + 1, 2)); }
  const uint8 *record_at(uint64 slot) const {
    uint64 at = slot - 1;
    return blocks_[size_t(at >> block_bits)].get() + size_t(at & (block_size - 1));
  }

  uint64 hash(const uint8 *p, size_t n) const {
    uint64 h = 0xCBF29CE484222325ull;
    for (const uint8 *end = p + n; p < end;) {
      uint32 c = fold_case_ ? fold_letter(next_code_point(p)) : *p++;
      h = (h ^ c) * 0x100000001B3ull;
    }
    return mix(h);
  }
  static bool same_folded(const uint8 *a, size_t na, const uint8 *b, size_t nb) {
    const uint8 *end_a = a + na, *end_b = b + nb;
    while (a < end_a && b < end_b) {
      if (fold_letter(next_code_point(a)) != fold_letter(next_code_point(b))) return false;
    }
    return a == end_a && b == end_b;
  }

  template <class Same>
  const uint8 *find(const char *path, size_t n, Same same) const {
    if (table_.empty()) return nullptr;
    size_t mask = table_.size() - 1;
    for (size_t i = size_t(hash(reinterpret_cast<const uint8 *>(path), n)) & mask; table_[i];
         i = (i + 1) & mask) {
      const uint8 *record = record_at(table_[i]);
      if (same(record)) return record;
    }
    return nullptr;
  }
  void place(uint64 slot, uint64 h) {
    size_t mask = table_.size() - 1;
    size_t i = size_t(h) & mask;
    while (table_[i]) i = (i + 1) & mask;
    table_[i] = slot;
  }
  void grow() {
    std::vector<uint64> old;
    old.swap(table_);
    table_.assign(old.empty() ? 64 : old.size() * 2, 0);
    for (uint64 slot : old) {
      if (slot) {
        const uint8 *record = record_at(slot);
        place(slot, hash(record + 3, length_of(record)));
      }
    }
  }

  bool fold_case_;
  std::vector<std::unique_ptr<uint8[]>> blocks_;
  size_t used_ = block_size;  // of the last block
  std::vector<uint64> table_; // a power of two of slots, at most 70% in use
  size_t count_ = 0;
};

Reader::Reader(ByteSource &source, bool windows_rules, bool fold_case)
    : source_(source), windows_rules_(windows_rules), fold_case_(fold_case) {}
Reader::~Reader() = default;

bool Reader::fail(SetFault fault, const std::string &path) {
  if (fault_ == SetFault::none) fault_ = fault;
  // A fault met inside an entry names it, once its path is known.
  if (fault_path_.empty()) fault_path_ = path;
  return false;
}

// Makes at least n bytes (no more than read_ahead) ready in the buffer, or
// says why not: truncated at the set's end, unreadable when a read failed.
bool Reader::fill(size_t n) {
  size_t ready = end_ - begin_;
  if (ready >= n) return true;
  if (n > size_ - offset_) return fail(SetFault::truncated, "");
  std::memmove(buffer_.data(), buffer_.data() + begin_, ready);
  begin_ = 0;
  end_ = ready;
  uint64 left = size_ - offset_ - ready;
  size_t wanted = buffer_.size() - ready;
  if (left < wanted) wanted = size_t(left);
  if (!source_.read_at(offset_ + ready, buffer_.data() + ready, wanted))
    return fail(SetFault::unreadable, "");
  end_ += wanted;
  return true;
}

// Takes n bytes of the manifest and folds them into its checksum.
bool Reader::take(uint8 *data, size_t n) {
  while (n > 0) {
    if (!fill(1)) return false;
    size_t piece = end_ - begin_ < n ? end_ - begin_ : n;
    const uint8 *from = buffer_.data() + begin_;
    if (data) {
      std::memcpy(data, from, piece);
      data += piece;
    }
    manifest_ = crc32_fold(manifest_, from, piece);
    begin_ += piece;
    offset_ += piece;
    n -= piece;
  }
  return true;
}

int Reader::take_byte() {
  uint8 byte;
  return take(&byte, 1) ? byte : -1;
}

bool Reader::open() {
  size_ = source_.size();
  buffer_.assign(read_ahead, 0);
  seen_.reset(new SeenPaths(fold_case_));
  uint8 head[sizeof magic];
  if (size_ < sizeof magic) return fail(SetFault::not_a_set, "");
  if (!take(head, sizeof head)) return false;
  if (!is_set(head, sizeof head)) return fail(SetFault::not_a_set, "");
  opened_ = true;
  return true;
}

bool Reader::read_end_record() {
  uint64 count;
  if (!patch_format::decode_varint([&] { return take_byte(); }, count)) return false;
  uint32 computed = ~manifest_;
  uint8 stored[4];
  if (!take(stored, sizeof stored)) return false;
  if (patch_format::le32(stored) != computed) return fail(SetFault::manifest_checksum, "");
  if (count != count_) return fail(SetFault::wrong_count, "");
  if (offset_ != size_) return fail(SetFault::trailing_bytes, "");
  ended_ = true;
  return false;
}

bool Reader::next(Entry &entry) {
  if (!opened_ || ended_ || fault_ != SetFault::none) return false;
  entry = Entry();
  auto byte = [&] { return take_byte(); };
  uint64 length;
  if (!patch_format::decode_varint(byte, length)) return false;
  if (length == 0) return read_end_record();
  if (length > size_ - offset_) return fail(SetFault::truncated, "");
  if (length > longest_path) {
    name_fault_ = NameFault::too_long;
    return fail(SetFault::bad_name, "");
  }
  std::string &path = entry.path;
  path.resize(size_t(length));
  if (!take(reinterpret_cast<uint8 *>(&path[0]), path.size())) return false;

  NameFault name = check_path(path, windows_rules_);
  if (name != NameFault::none) {
    name_fault_ = name;
    return fail(SetFault::bad_name, path);
  }
  if (count_ > 0) {
    int order = compare_bytes(path, previous_);
    if (order == 0 || (order < 0 && seen_->flags_of(path.data(), path.size()) >= 0))
      return fail(SetFault::duplicate, path);
    if (order < 0) return fail(SetFault::out_of_order, path);
  }
  if (fold_case_ && seen_->has_folded(path.data(), path.size()))
    return fail(SetFault::duplicate, path);

  int flags = take_byte();
  if (flags < 0) return fail(fault_, path);
  entry.flags = uint8(flags);
  bool flags_hold = !(flags & ~known_flags) && (flags & (on_a | on_b));
  for (bool side_b : {false, true}) {
    if (!entry.has(side_b) && entry.is_folder(side_b)) flags_hold = false;
    if (!entry.is_file(side_b) && entry.executable(side_b)) flags_hold = false;
  }
  if (!flags_hold) return fail(SetFault::bad_flags, path);

  size_t slash = path.rfind('/');
  if (slash != std::string::npos) {
    int parent = seen_->flags_of(path.data(), slash);
    for (bool side_b : {false, true}) {
      uint8 folder_here = side_b ? on_b | folder_b : on_a | folder_a;
      if (entry.has(side_b) && (parent < 0 || (parent & folder_here) != folder_here))
        return fail(SetFault::through_file, path);
    }
  }

  if (entry.has_file()) {
    uint8 fixed[16];
    if (!patch_format::decode_varint(byte, entry.size_a) ||
        !patch_format::decode_varint(byte, entry.size_b) || !take(fixed, sizeof fixed))
      return fail(fault_, path);
    entry.crc_a = patch_format::le32(fixed);
    entry.crc_b = patch_format::le32(fixed + 4);
    entry.patch_size = get_le(fixed + 8, 8);
    bool sizes_hold = entry.unchanged_file() ? entry.patch_size == 0 : entry.patch_size > 0;
    for (bool side_b : {false, true}) {
      uint64 size = side_b ? entry.size_b : entry.size_a;
      uint32 crc = side_b ? entry.crc_b : entry.crc_a;
      // A side without the file, and an empty file, have size 0 and the empty file's checksum.
      if ((!entry.is_file(side_b) || size == 0) && (size != 0 || crc != 0)) sizes_hold = false;
    }
    if (!sizes_hold) return fail(SetFault::bad_sizes, path);
  }
  entry.patch_offset = offset_;
  uint64 room = size_ - offset_;
  if (room < smallest_end_record || entry.patch_size > room - smallest_end_record)
    return fail(SetFault::truncated, path);
  // The patch bytes are skipped, not read: the apply reads them from patch_offset.
  uint64 ready = end_ - begin_;
  if (entry.patch_size <= ready) {
    begin_ += size_t(entry.patch_size);
  } else {
    begin_ = end_ = 0;
  }
  offset_ += entry.patch_size;

  seen_->add(path.data(), path.size(), entry.flags);
  previous_ = path;
  ++count_;
  return true;
}

Writer::Writer(ByteSink &sink) : sink_(sink) {}

bool Writer::put(const uint8 *data, size_t n, bool in_manifest) {
  if (!ok_) return false;
  if (n && !sink_.write(data, n)) return ok_ = false;
  if (in_manifest) manifest_ = crc32_fold(manifest_, data, n);
  position_ += n;
  return true;
}

bool Writer::begin() {
  if (begun_) return ok_ = false;
  begun_ = true;
  return put(magic, sizeof magic, true);
}

// Ends the current entry's patch: its bytes must have come to the size
// announced, or to the size counted when end_patch() wrote it.
bool Writer::close_entry() {
  if (!ok_ || !begun_ || finished_) return ok_ = false;
  if (!in_patch_) return true;
  in_patch_ = false;
  if (counted_) {
    // A counted patch that got no bytes is an unchanged file's: its size 0 stands.
    if (written_ != 0) return ok_ = false;
    uint8 zero[8] = {};
    manifest_ = crc32_fold(manifest_, zero, sizeof zero);
    return true;
  }
  return written_ == announced_ || (ok_ = false);
}

bool Writer::add(const Entry &entry) {
  if (!close_entry()) return false;
  if (count_ > 0 && compare_bytes(entry.path, previous_) <= 0) return ok_ = false;
  uint8 field[patch_format::longest_varint];
  size_t n = patch_format::encode_varint(entry.path.size(), field);
  if (entry.path.empty() || !put(field, n, true) ||
      !put(reinterpret_cast<const uint8 *>(entry.path.data()), entry.path.size(), true) ||
      !put(&entry.flags, 1, true))
    return ok_ = false;
  previous_ = entry.path;
  ++count_;
  if (!entry.has_file()) return true;
  uint8 fixed[16];
  put_le(entry.crc_a, fixed, 4);
  put_le(entry.crc_b, fixed + 4, 4);
  put_le(entry.patch_size, fixed + 8, 8);
  if (!put(field, patch_format::encode_varint(entry.size_a, field), true) ||
      !put(field, patch_format::encode_varint(entry.size_b, field), true) || !put(fixed, 8, true))
    return false;
  in_patch_ = true;
  counted_ = entry.patch_size == 0;
  size_field_ = position_;
  announced_ = entry.patch_size;
  written_ = 0;
  // A counted size joins the manifest checksum once it is known.
  return put(fixed + 8, 8, !counted_);
}

bool Writer::patch_bytes(const uint8 *data, size_t n) {
  if (n == 0) return ok_;
  if (!ok_ || !in_patch_ || (!counted_ && n > announced_ - written_)) return ok_ = false;
  written_ += n;
  return put(data, n, false);
}

bool Writer::end_patch() {
  if (!ok_ || !in_patch_) return ok_ = false;
  if (!counted_) return written_ == announced_ || (ok_ = false);
  uint8 size[8];
  put_le(written_, size, sizeof size);
  if (!sink_.write_at(size_field_, size, sizeof size)) return ok_ = false;
  manifest_ = crc32_fold(manifest_, size, sizeof size);
  counted_ = false;
  announced_ = written_;
  return true;
}

bool Writer::finish() {
  if (!close_entry()) return false;
  uint8 field[1 + patch_format::longest_varint];
  field[0] = 0x80; // the path length 0
  size_t n = 1 + patch_format::encode_varint(count_, field + 1);
  if (!put(field, n, true)) return false;
  uint8 checksum[4];
  put_le(~manifest_, checksum, sizeof checksum);
  if (!put(checksum, sizeof checksum, false)) return false;
  finished_ = true;
  return true;
}

} // namespace patch_set
