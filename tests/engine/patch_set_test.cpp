// The folder patch set: its writer against a layout built here byte by byte,
// its reader on well-formed and hostile sets, the rules of a path, the
// documented test vectors, and the reader's memory on a large set.
#include "engine/patch_set.h"
#include "tests/engine/engine_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>

// Every allocation of this program is counted, so that a test can take the
// peak of the bytes held while the reader walks a set.
namespace {
// Both start as constants, before dynamic initialization, so allocations made by static
// constructors are counted too. The sizes are those the callers asked for; the header in front of
// each block is left out.
std::atomic<size_t> live_bytes{0}, peak_bytes{0};
constexpr size_t header = 16; // keeps malloc's alignment

// The requested size goes into the first bytes of the block and the caller gets the address 16
// bytes further on. counted_delete() steps back by the same 16 to find the size again, so no table
// of live blocks is needed.
void *counted_new(size_t n) {
  void *block = std::malloc(n + header);
  // Null is passed on because the nothrow forms must return it; counted_or_throw() turns it into
  // an exception for the others. Nothing has been counted at this point.
  if (!block) return nullptr;
  *static_cast<size_t *>(block) = n;
  size_t now = live_bytes += n;
  size_t peak = peak_bytes.load();
  // A failed exchange reloads `peak` with the value now stored. The loop therefore ends either
  // when this thread's total is recorded or when another thread has recorded one at least as
  // large; a spurious failure just goes round again.
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char *>(block) + header;
}
void counted_delete(void *p) {
  // Deleting null must do nothing, and the header would otherwise be looked for 16 bytes before
  // address zero.
  if (!p) return;
  void *block = static_cast<char *>(p) - header;
  // The size is read before the block is freed, since it lives inside that block.
  live_bytes -= *static_cast<size_t *>(block);
  std::free(block);
}
// The throwing forms of operator new may not return null, so a failed malloc becomes
// std::bad_alloc here.
void *counted_or_throw(size_t n) {
  void *p = counted_new(n);
  if (!p) throw std::bad_alloc();
  return p;
}
} // namespace

// The replacements from here on belong together. A pointer from counted_new() lies 16 bytes inside
// the malloc block, so it must come back through counted_delete(); replacing just one side would
// hand free() an address that malloc never returned.
void *operator new(size_t n) {
  return counted_or_throw(n);
}
void *operator new[](size_t n) {
  return counted_or_throw(n);
}
void *operator new(size_t n, const std::nothrow_t &) noexcept {
  return counted_new(n);
}
void *operator new[](size_t n, const std::nothrow_t &) noexcept {
  return counted_new(n);
}
void operator delete(void *p) noexcept {
  counted_delete(p);
}
void operator delete[](void *p) noexcept {
  counted_delete(p);
}
// The size the compiler passes is ignored, because the header already holds the number that was
// added to live_bytes.
void operator delete(void *p, size_t) noexcept {
  counted_delete(p);
}
void operator delete[](void *p, size_t) noexcept {
  counted_delete(p);
}
// A nothrow new expression calls this form when the constructor throws after the memory was
// obtained.
void operator delete(void *p, const std::nothrow_t &) noexcept {
  counted_delete(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept {
  counted_delete(p);
}

namespace {

using namespace patch_set;

// Collects the writer's output in memory, so that it can be compared byte for byte with raw_set()
// and then given to a reader.
struct MemorySink : ByteSink {
  Bytes bytes;
  bool write(const uint8 *data, size_t n) override {
    bytes.insert(bytes.end(), data, data + n);
    return true;
  }
  bool write_at(uint64 offset, const uint8 *data, size_t n) override {
    // Overwrites bytes already written and never extends the output: with 10 bytes held, 8 bytes
    // at offset 2 fit, while 8 at offset 3 are refused.
    if (offset + n > bytes.size()) return false;
    std::copy(data, data + n, bytes.begin() + std::ptrdiff_t(offset));
    return true;
  }
};

// Serves a set from memory by reference, so the bytes must outlive the source. It can also play a
// file that becomes unreadable from some offset on.
struct MemorySource : ByteSource {
  const Bytes &bytes;
  uint64 failing_from; // reads that reach this offset fail
  explicit MemorySource(const Bytes &b, uint64 fail_from = UINT64_MAX)
      : bytes(b), failing_from(fail_from) {}
  uint64 size() const override { return bytes.size(); }
  bool read_at(uint64 offset, uint8 *data, size_t n) override {
    // Asking for bytes beyond the end fails the running test by itself, even if the reader then
    // reports the right fault: a reader is expected to compare with size() before it reads.
    if (offset + n > bytes.size()) ADD_FAILURE() << "read past the end at " << offset;
    // The end of the range decides. With failing_from 0 each non-empty read fails; with the set's
    // size minus one, just the reads that include the last byte do.
    if (offset + n > failing_from || offset + n > bytes.size()) return false;
    std::copy(bytes.begin() + std::ptrdiff_t(offset), bytes.begin() + std::ptrdiff_t(offset + n),
              data);
    return true;
  }
};

// An entry with the patch bytes that follow it.
struct Item {
  Entry entry;
  Bytes patch;
};

// A folder on the sides the flags name.
Item folder(const std::string &path, uint8 flags) {
  Item item;
  item.entry.path = path;
  item.entry.flags = flags;
  return item;
}

// A path with the flags given, a file on the sides whose content is given
// (nullptr: no file there), and the engine's patch between them when it changed.
Item file(const std::string &path, uint8 flags, const Bytes *a, const Bytes *b) {
  Item item;
  Entry &e = item.entry;
  e.path = path;
  e.flags = flags;
  // Stands in for a side without a file, which gives that side size 0 and the CRC-32 of no bytes,
  // which is 0. An empty file gets the same values, so the flags alone tell the two apart.
  const Bytes none;
  const Bytes &bytes_a = a ? *a : none, &bytes_b = b ? *b : none;
  e.size_a = bytes_a.size();
  e.size_b = bytes_b.size();
  e.crc_a = reference_crc32(bytes_a);
  e.crc_b = reference_crc32(bytes_b);
  // carries_patch() answers from the entry's own fields, so flags, sizes and checksums have to be
  // filled in first. patch_size follows from the patch made here and stays 0 when there is none.
  if (e.carries_patch()) item.patch = created_patch(bytes_a, bytes_b);
  e.patch_size = item.patch.size();
  return item;
}
// Text form of the function above. A null pointer is passed on as null and "" as an empty file;
// the contents are C strings, so they cannot hold a zero byte.
Item file(const std::string &path, uint8 flags, const char *a, const char *b) {
  Bytes bytes_a = a ? bytes_of(a) : Bytes(), bytes_b = b ? bytes_of(b) : Bytes();
  return file(path, flags, a ? &bytes_a : nullptr, b ? &bytes_b : nullptr);
}

void append_le64(Bytes &out, uint64 value) {
  // Lowest byte first: 21 becomes 15 00 00 00 00 00 00 00, as in the documented set. The field has
  // a fixed width of eight bytes, unlike the varints around it.
  for (int i = 0; i < 8; ++i) out.push_back(uint8(value >> (8 * i)));
}

// The set's layout built field by field from the items as given, whether
// they make sense or not; the count is the number of items unless given.
Bytes raw_set(const std::vector<Item> &items, int64_t count = -1) {
  // Two streams grow side by side: `set` is the whole output, `manifest` the same without the
  // patch bytes. Both start with the magic, so the final checksum covers it as well.
  Bytes set(magic, magic + 4), manifest(set);
  for (const Item &item : items) {
    const Entry &e = item.entry;
    Bytes fields;
    append_varint(fields, e.path.size());
    fields.insert(fields.end(), e.path.begin(), e.path.end());
    fields.push_back(e.flags);
    // An entry with no file on either side ends after its flags: the folder "docs" takes six
    // bytes, 84 64 6F 63 73 0A. A file on one side is enough to bring in the fields of both.
    if (e.has_file()) {
      append_varint(fields, e.size_a);
      append_varint(fields, e.size_b);
      append_le32(fields, e.crc_a);
      append_le32(fields, e.crc_b);
      append_le64(fields, e.patch_size);
    }
    manifest.insert(manifest.end(), fields.begin(), fields.end());
    set.insert(set.end(), fields.begin(), fields.end());
    // The patch goes into the set alone. Damage inside it leaves the manifest's checksum
    // unchanged; the KVT patch has a checksum of its own.
    set.insert(set.end(), item.patch.begin(), item.patch.end());
  }
  // The byte 0x80 is the varint 0, standing where an entry would have its path's length. It can
  // mark the end because an empty path is not a valid entry.
  Bytes end{0x80};
  // A negative `count` means the true number. The test of a wrong count passes 3 with two items,
  // and the checksum below is still right for it, so the count is the one thing wrong.
  append_varint(end, count < 0 ? items.size() : uint64(count));
  manifest.insert(manifest.end(), end.begin(), end.end());
  set.insert(set.end(), end.begin(), end.end());
  append_le32(set, reference_crc32(manifest));
  return set;
}

// The set the writer makes of the items; with `counted` each patch's size is
// left for end_patch() to fill in, and its bytes come in two pieces.
Bytes written_set(const std::vector<Item> &items, bool counted) {
  MemorySink sink;
  Writer writer(sink);
  EXPECT_TRUE(writer.begin());
  for (const Item &item : items) {
    Entry e = item.entry;
    // The size 0 leaves the length open until end_patch(). Entries without a patch have 0 here
    // anyway and go through the same way in both modes, with no end_patch() call.
    if (counted) e.patch_size = 0;
    EXPECT_TRUE(writer.add(e)) << e.path;
    if (counted && !item.patch.empty()) {
      // Two pieces show that the writer adds up the sizes over several calls: a 21-byte patch
      // arrives as 10 and 11 bytes.
      size_t half = item.patch.size() / 2;
      EXPECT_TRUE(writer.patch_bytes(item.patch.data(), half));
      EXPECT_TRUE(writer.patch_bytes(item.patch.data() + half, item.patch.size() - half));
      EXPECT_TRUE(writer.end_patch());
    } else if (!item.patch.empty()) {
      EXPECT_TRUE(writer.patch_bytes(item.patch.data(), item.patch.size()));
    }
  }
  EXPECT_TRUE(writer.finish());
  return sink.bytes;
}

// What one walk over a set gave: the entries handed out before it stopped, and the reader's
// account of why it stopped. `name` tells more when the fault is bad_name.
struct ReadOut {
  std::vector<Entry> entries;
  SetFault fault;
  NameFault name;
  std::string path;
};

// Walks a set to its end or to its first fault. next() returns false in both cases, so a caller
// must look at `fault` and not at the number of entries to know which it was.
ReadOut read_set(const Bytes &set, bool windows_rules = false, bool fold_case = false) {
  MemorySource source(set);
  Reader reader(source, windows_rules, fold_case);
  ReadOut out;
  if (reader.open()) {
    Entry e;
    while (reader.next(e)) out.entries.push_back(e);
    // Checked for refused sets too: the reader's count has to cover just the entries it handed
    // out, not the one it stopped at.
    EXPECT_EQ(reader.entry_count(), out.entries.size());
  }
  out.fault = reader.fault();
  out.name = reader.name_fault();
  out.path = reader.fault_path();
  return out;
}

// A tree of one side: each path a folder or a file with its bytes.
struct Node {
  bool is_folder;
  std::string content;
  bool executable;
  // Needed for comparing two trees as maps, which compares their nodes in turn.
  bool operator==(const Node &o) const {
    return is_folder == o.is_folder && content == o.content && executable == o.executable;
  }
};
using Tree = std::map<std::string, Node>; // in byte order of the paths

// Merges two trees into the items of one set. The keys of a std::map come out in the byte order of
// the paths, which is the ascending order the writer demands; a folder also comes before its
// contents, because a prefix sorts before anything longer.
std::vector<Item> items_of(const Tree &a, const Tree &b) {
  std::map<std::string, int> paths;
  // Bit 1 notes a path on side A and bit 2 one on side B; a new key starts at 0. A path on both
  // sides ends as 3 and becomes a single item.
  for (const auto &node : a) paths[node.first] |= 1;
  for (const auto &node : b) paths[node.first] |= 2;
  std::vector<Item> items;
  for (const auto &p : paths) {
    const Node *na = p.second & 1 ? &a.at(p.first) : nullptr;
    const Node *nb = p.second & 2 ? &b.at(p.first) : nullptr;
    uint8 flags =
        uint8((na ? on_a : 0) | (nb ? on_b : 0) | (na && na->is_folder ? folder_a : 0) |
              (nb && nb->is_folder ? folder_b : 0) | (na && na->executable ? executable_a : 0) |
              (nb && nb->executable ? executable_b : 0));
    // A folder gives null, like a missing path. For "turns", a file in A and a folder in B, side A
    // passes its text and side B null, while the flags still say that B has the path.
    const char *ca = na && !na->is_folder ? na->content.c_str() : nullptr;
    const char *cb = nb && !nb->is_folder ? nb->content.c_str() : nullptr;
    items.push_back(ca || cb ? file(p.first, flags, ca, cb) : folder(p.first, flags));
  }
  return items;
}

// Takes two trees through items, writer, reader and patches, and expects tree B at the end. The
// trees hold changed, unchanged, added and removed files, an empty file, a change of the
// executable flag alone, and a file and a folder that trade kinds, some under names outside ASCII.
TEST(PatchSet, RoundTripRebuildsSideB) {
  const Node dir{true, "", false};
  const Tree a = {
      {"bin", dir},
      {"bin/tool", {false, "version one", true}},
      {"docs", dir},
      {"docs/old.txt", {false, "removed", false}},
      {"run.sh", {false, "echo same", false}},
      {"same.dat", {false, "unchanged", false}},
      {"turns", {false, "a file first", false}},
      {"was-folder", dir},
      {"was-folder/inside", {false, "x", false}},
      {"Ελληνικά.txt", {false, "alpha", false}},
      {"日本語", dir},
  };
  const Tree b = {
      {"bin", dir},
      {"bin/tool", {false, "version two, longer", true}},
      {"docs", dir},
      {"docs/new-empty.txt", {false, "", false}},
      {"empty-folder", dir},
      {"run.sh", {false, "echo same", true}},
      {"same.dat", {false, "unchanged", false}},
      {"turns", dir},
      {"turns/child", {false, "under the new folder", false}},
      {"was-folder", {false, "now a file", false}},
      {"Ελληνικά.txt", {false, "beta", false}},
      {"Кириллица", dir},
      {"日本語", dir},
      {"日本語/ファイル", {false, "データ", false}},
  };
  std::vector<Item> items = items_of(a, b);
  Bytes expected = raw_set(items);
  for (bool counted : {false, true}) {
    SCOPED_TRACE(counted ? "sizes filled in afterwards" : "sizes announced");
    Bytes set = written_set(items, counted);
    // The writer is held to the independent layout first. Both modes must give the same bytes, so
    // a size filled in afterwards leaves no trace.
    ASSERT_EQ(set, expected);
    for (bool rules : {false, true}) {
      ReadOut out = read_set(set, rules, rules);
      ASSERT_EQ(out.fault, SetFault::none) << out.path;
      ASSERT_EQ(out.entries.size(), items.size());
      Tree rebuilt;
      for (size_t i = 0; i < items.size(); ++i) {
        const Entry &got = out.entries[i], &want = items[i].entry;
        SCOPED_TRACE(want.path);
        EXPECT_EQ(got.path, want.path);
        EXPECT_EQ(got.flags, want.flags);
        EXPECT_EQ(got.size_a, want.size_a);
        EXPECT_EQ(got.size_b, want.size_b);
        EXPECT_EQ(got.crc_a, want.crc_a);
        EXPECT_EQ(got.crc_b, want.crc_b);
        // An assertion, because the slice below trusts this size. patch_offset counts from the
        // start of the set, not from the entry.
        ASSERT_EQ(got.patch_size, items[i].patch.size());
        Bytes carried(set.begin() + std::ptrdiff_t(got.patch_offset),
                      set.begin() + std::ptrdiff_t(got.patch_offset + got.patch_size));
        EXPECT_EQ(carried, items[i].patch);
        // The argument true asks about side B and false about side A. A path that is gone from B
        // adds nothing to the rebuilt tree.
        if (!got.has(true)) continue;
        if (got.is_folder(true)) {
          rebuilt[got.path] = dir;
          continue;
        }
        // For a path that A lacks this is a.end(). It is followed only where is_file(false) holds,
        // which means A has a file there.
        auto in_a = a.find(got.path);
        Bytes input;
        if (got.is_file(false)) input = bytes_of(in_a->second.content.c_str());
        // Side A's bytes are the starting point. An unchanged file keeps them, and a file with a
        // patch has them replaced by the patch's output; an added file starts from empty input.
        std::string content(input.begin(), input.end());
        if (got.carries_patch()) {
          Applied applied_patch = applied(carried, input);
          EXPECT_EQ(applied_patch.result, PatchResult::ok);
          content.assign(applied_patch.output.begin(), applied_patch.output.end());
        }
        rebuilt[got.path] = {false, content, got.executable(true)};
      }
      EXPECT_EQ(rebuilt, b);
    }
  }
}

TEST(PatchSet, WriterRefusesCallsOutOfTurn) {
  MemorySink sink;
  Writer unbegun(sink);
  EXPECT_FALSE(unbegun.add(folder("a", on_b | folder_b).entry));

  // Its patch has 21 bytes, so the cases below can announce that size and then send 3 of them, or
  // one byte too many.
  Item changed = file("f", on_a | on_b, "abc", "abd");
  struct Case {
    // Each case is a chain joined with &&, so it ends at the first call that refuses. The test
    // asks that one of them does, not which.
    const char *what;
    std::function<bool(Writer &)> calls;
  } cases[] = {
      {"fewer patch bytes than announced",
       [&](Writer &w) {
         return w.add(changed.entry) && w.patch_bytes(changed.patch.data(), 3) && w.finish();
       }},
      {"more patch bytes than announced",
       [&](Writer &w) {
         // The extra byte is added to a copy, so that the announced size and the cases after this
         // one keep the original patch.
         Bytes more = changed.patch;
         more.push_back(0);
         return w.add(changed.entry) && w.patch_bytes(more.data(), more.size());
       }},
      {"patch bytes for a folder",
       [&](Writer &w) {
         uint8 byte = 0;
         return w.add(folder("d", on_b | folder_b).entry) && w.patch_bytes(&byte, 1);
       }},
      {"counted patch bytes without end_patch",
       [&](Writer &w) {
         Entry e = changed.entry;
         // With the size left open, stopping after 4 bytes cannot show as a shortfall; the missing
         // end_patch() is what has to be noticed.
         e.patch_size = 0;
         return w.add(e) && w.patch_bytes(changed.patch.data(), 4) && w.finish();
       }},
      {"paths not in ascending order",
       [&](Writer &w) {
         return w.add(folder("b", on_b | folder_b).entry) &&
                w.add(folder("a", on_b | folder_b).entry);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MemorySink s;
    Writer writer(s);
    ASSERT_TRUE(writer.begin());
    EXPECT_FALSE(c.calls(writer));
    EXPECT_FALSE(writer.finish()); // a writer that refused once stays refused
  }
}

struct NameCase {
  std::string path;
  NameFault posix, windows; // the fault without and with Windows' rules
};

// Pins down check_path() on its own, with each path checked under both sets of rules. The reader's
// test below takes its expected faults from check_path(), so it relies on this table.
TEST(PatchSet, PathRules) {
  const NameFault none = NameFault::none, reserved = NameFault::windows_reserved_name,
                  character = NameFault::windows_reserved_character,
                  trailing = NameFault::trailing_dot_or_space;
  auto both = [](const std::string &p, NameFault f) { return NameCase{p, f, f}; };
  // Some rows also fix which fault wins: "..\x" is reported for its backslash, not its dots, and
  // "c:x/y" for the drive letter even without Windows' rules, though "a/b:c" passes there. The
  // path with a zero byte is given its length, because a plain literal would end at "a".
  const NameCase cases[] = {
      both("", NameFault::empty),
      both("/etc/passwd", NameFault::absolute),
      both("C:", NameFault::drive_letter),
      both("c:x/y", NameFault::drive_letter),
      both("..", NameFault::dot_dot),
      both("a/../b", NameFault::dot_dot),
      both("a/..", NameFault::dot_dot),
      both("a//b", NameFault::empty_component),
      both("a/", NameFault::empty_component),
      both(".", NameFault::dot_component),
      both("a/./b", NameFault::dot_component),
      both("a\\b", NameFault::backslash),
      both("..\\x", NameFault::backslash),
      both(std::string("a\0b", 3), NameFault::control_character),
      both("a\x1F", NameFault::control_character),
      both("a\nb", NameFault::control_character),
      both("del\x7F", NameFault::control_character),
      both("\xC3(", NameFault::not_utf8),            // a lead byte without its continuation
      both("\xC0\xAF", NameFault::not_utf8),         // an overlong '/'
      both("\xED\xA0\x80", NameFault::not_utf8),     // a surrogate
      both("\xF4\x90\x80\x80", NameFault::not_utf8), // past U+10FFFF
      both("a\xE2\x82", NameFault::not_utf8),        // cut short at the end
      both("\xFF", NameFault::not_utf8),
      both(std::string(longest_path + 1, 'a'), NameFault::too_long),
      {"CON", none, reserved},
      {"con.txt", none, reserved},
      {"dir/Lpt9.log", none, reserved},
      {"Com1", none, reserved},
      {"aux.tar.gz", none, reserved},
      {"nul .txt", none, reserved},
      {"PRN", none, reserved},
      {"a<b", none, character},
      {"a>b", none, character},
      {"a/b:c", none, character},
      {"\"quoted\"", none, character},
      {"p|q", none, character},
      {"why?", none, character},
      {"*.txt", none, character},
      {"name.", none, trailing},
      {"name ", none, trailing},
      {"dir./x", none, trailing},
      {"...", none, trailing},
      // Names that only look like faults.
      both("COM0", none),
      both("CONSOLE", none),
      both("lpt", none),
      both("con-x/com10", none),
      both("...a/.b/..c", none),
      both("a b/c.d", none),
      both("Ελληνικά/Кириллица/日本語.txt/😀", none),
      both(std::string(longest_path, 'a'), none),
  };
  for (const NameCase &c : cases) {
    // Printed with escapes, so that control bytes and broken UTF-8 stay readable in the output of
    // a failed test.
    SCOPED_TRACE(testing::PrintToString(c.path));
    EXPECT_EQ(check_path(c.path, false), c.posix);
    EXPECT_EQ(check_path(c.path, true), c.windows);
  }
}

TEST(PatchSet, ReaderAppliesThePathRulesAndNamesTheEntry) {
  for (const std::string &path :
       {std::string("a/../b"), std::string("a\\b"), std::string("\xC3("), std::string("a/CON")}) {
    SCOPED_TRACE(testing::PrintToString(path));
    for (bool windows : {false, true}) {
      NameFault expected = check_path(path, windows);
      // The folder "a" comes first for two reasons: it is the parent that "a/CON" needs, and it
      // shows that a valid entry before the bad one is still handed out, hence the count of 1
      // below.
      ReadOut out = read_set(raw_set({folder("a", on_b | folder_b), folder(path, on_b | folder_b)}),
                             windows, false);
      // "a/CON" without Windows' rules is the one combination that passes; the other paths are
      // refused under both.
      if (expected == NameFault::none) {
        EXPECT_EQ(out.fault, SetFault::none);
        continue;
      }
      EXPECT_EQ(out.fault, SetFault::bad_name);
      EXPECT_EQ(out.name, expected);
      EXPECT_EQ(out.path, path);
      EXPECT_EQ(out.entries.size(), 1u);
    }
  }
  // A path too long to keep is refused before its bytes are read.
  ReadOut out = read_set(raw_set({folder(std::string(longest_path + 1, 'a'), on_b | folder_b)}));
  EXPECT_EQ(out.fault, SetFault::bad_name);
  EXPECT_EQ(out.name, NameFault::too_long);
}

// A set with exactly one thing wrong, built when its case runs, and the fault expected of it.
// `path` is empty where the fault concerns the whole set and not an entry.
struct Hostile {
  const char *what;
  std::function<Bytes()> set;
  bool fold_case;
  SetFault fault;
  std::string path; // the entry the fault names
};

TEST(PatchSet, HostileSetsAreRefused) {
  const uint8 added_folder = on_b | folder_b, both_folders = on_a | on_b | folder_a | folder_b;
  auto folders = [&](std::vector<std::string> paths) {
    std::vector<Item> items;
    for (const std::string &p : paths) items.push_back(folder(p, both_folders));
    return raw_set(items);
  };
  auto changed = [] { return file("f", on_a | on_b, "abc", "abd"); };
  // Changes the entry but leaves its patch bytes alone, so what is declared and what follows can
  // disagree. One case declares a size of UINT64_MAX - 3, which would wrap around if it were added
  // to an offset before being compared with the end.
  auto with = [](Item item, std::function<void(Entry &)> change) {
    change(item.entry);
    return raw_set({item});
  };
  const std::string E_acute = "\xC3\x89", e_acute = "\xC3\xA9";
  const Hostile cases[] = {
      {"a plain patch", [&] { return changed().patch; }, false, SetFault::not_a_set, ""},
      {"shorter than the magic",
       [] {
         return Bytes{'K', 'V'};
       },
       false, SetFault::not_a_set, ""},
      {"out of order",
       [&] {
         return folders({"b", "a"});
       },
       false, SetFault::out_of_order, "a"},
      {"the same path twice in a row",
       [&] {
         return folders({"a", "a"});
       },
       false, SetFault::duplicate, "a"},
      {"the same path again later",
       [&] {
         // Compare with "b", "a" above, which is out_of_order: here the last path is below the one
         // before it as well, but it was seen earlier, and duplicate is the fault expected.
         // Looking at the previous path alone could not tell the two apart.
         return folders({"a", "b", "a"});
       },
       false, SetFault::duplicate, "a"},
      {"paths that differ in case",
       [&] {
         // Capitals have the lower bytes, R being 52 and r 72, so the pair is in ascending order
         // and only the folding of case can object. The other case pairs are arranged the same
         // way.
         return folders({"Read", "read"});
       },
       true, SetFault::duplicate, "read"},
      {"Latin-1 letters that differ in case",
       [&] {
         return folders({"caf" + E_acute, "caf" + e_acute});
       },
       true, SetFault::duplicate, "caf" + e_acute},
      {"Latin Extended-A",
       [&] {
         // The literals are split before the d and the D because a hex escape takes in as many hex
         // digits as follow: "\xB3d" would be read as one escape. Each path has capitals where the
         // other has small letters.
         return folders({"\xC5\x81\xC3\xB3"
                         "d\xC5\xBA",
                         "\xC5\x82\xC3\x93"
                         "D\xC5\xB9"});
       },
       true, SetFault::duplicate,
       "\xC5\x82\xC3\x93"
       "D\xC5\xB9"},
      {"Greek, with a final sigma",
       [&] {
         // The small letter here is the final form of sigma, so it must fold together with the
         // capital just as the ordinary small sigma would.
         return folders({"\xCE\xA3\xCE\xA9", "\xCF\x82\xCF\x89"});
       },
       true, SetFault::duplicate, "\xCF\x82\xCF\x89"},
      {"Cyrillic, with Io",
       [&] {
         // Io lies 80 code points from its small letter, while the other letter lies 32 from its
         // own, so one fixed distance for the alphabet would miss it.
         return folders({"\xD0\x81\xD0\xAF", "\xD1\x91\xD1\x8F"});
       },
       true, SetFault::duplicate, "\xD1\x91\xD1\x8F"},
      {"case differing in a parent folder",
       [&] {
         // "a" has to be matched with "A" although "A/x" stands between them.
         return folders({"A", "A/x", "a"});
       },
       true, SetFault::duplicate, "a"},
      {"a path through a file",
       [&] {
         return raw_set({file("f", on_a | on_b, "x", "x"), folder("f/x", both_folders)});
       },
       false, SetFault::through_file, "f/x"},
      {"a path under a folder not in the set", [&] { return folders({"a/b"}); }, false,
       SetFault::through_file, "a/b"},
      {"a path under a folder of the other side only",
       [&] {
         // The parent must be a folder on the same side as the path: "d" exists in A alone and
         // "d/x" in B alone, so B would have a child without its folder.
         return raw_set({folder("d", on_a | folder_a), folder("d/x", added_folder)});
       },
       false, SetFault::through_file, "d/x"},
      {"a path under a folder that turned into a file",
       [&] {
         // Side A is in order here. "d/x" is claimed for B as well, where "d" is now a file, and
         // one side at fault is enough.
         return raw_set({file("d", on_a | on_b | folder_a, nullptr, "now a file"),
                         folder("d/x", both_folders)});
       },
       false, SetFault::through_file, "d/x"},
      {"an unknown flag", [&] { return raw_set({folder("d", added_folder | 64)}); }, false,
       SetFault::bad_flags, "d"},
      {"a path on neither side", [&] { return raw_set({folder("d", 0)}); }, false,
       SetFault::bad_flags, "d"},
      {"a folder on a side without the path",
       [&] { return raw_set({folder("d", on_b | folder_a | folder_b)}); }, false,
       SetFault::bad_flags, "d"},
      {"an executable folder", [&] { return raw_set({folder("d", added_folder | executable_b)}); },
       false, SetFault::bad_flags, "d"},
      {"executable on a side without the file",
       [&] { return raw_set({file("f", on_b | executable_a, nullptr, "x")}); }, false,
       SetFault::bad_flags, "f"},
      {"a size where a side lacks the file",
       [&] { return with(file("f", on_b, nullptr, "new"), [](Entry &e) { e.size_a = 3; }); }, false,
       SetFault::bad_sizes, "f"},
      {"a checksum where a side has a folder",
       [&] {
         return with(file("f", on_a | on_b | folder_a, nullptr, "new"),
                     [](Entry &e) { e.crc_a = 1; });
       },
       false, SetFault::bad_sizes, "f"},
      {"an empty file with a checksum",
       [&] { return with(file("f", on_a | on_b, "", "new"), [](Entry &e) { e.crc_a = 7; }); },
       false, SetFault::bad_sizes, "f"},
      {"a changed file without patch bytes",
       [&] {
         Item item = changed();
         // The bytes are dropped along with the size, so the layout stays intact and the missing
         // patch itself is the fault, not a set that no longer parses.
         item.entry.patch_size = 0;
         item.patch.clear();
         return raw_set({item});
       },
       false, SetFault::bad_sizes, "f"},
      {"an unchanged file with patch bytes",
       [&] {
         Item item = file("f", on_a | on_b, "same", "same");
         // create also makes a patch for two equal files. The bytes are a proper patch with the
         // right size, and the entry is refused because an unchanged file carries none.
         item.patch = created_patch(bytes_of("same"), bytes_of("same"));
         item.entry.patch_size = item.patch.size();
         return raw_set({item});
       },
       false, SetFault::bad_sizes, "f"},
      {"a patch size past the end",
       [&] { return with(changed(), [](Entry &e) { e.patch_size = UINT64_MAX - 3; }); }, false,
       SetFault::truncated, "f"},
      {"a patch size into the end record",
       [&] { return with(changed(), [](Entry &e) { e.patch_size += 1; }); }, false,
       SetFault::truncated, "f"},
      {"a damaged checksum in the manifest",
       [&] {
         Bytes set = raw_set({changed()});
         // Magic 0 to 3, path length 4, "f" 5, flags 6, sizes 7 and 8, so crc_a takes 9 to 12 and
         // this is its second byte. The entry still looks plausible, which leaves the fault to the
         // checksum at the end.
         set[10] ^= 1; // a byte of crc_a, after "f", its flags and the two sizes
         return set;
       },
       false, SetFault::manifest_checksum, ""},
      {"a wrong entry count",
       [&] {
         return raw_set({folder("a", added_folder), folder("b", added_folder)}, 3);
       },
       false, SetFault::wrong_count, ""},
      {"a byte after the end record",
       [&] {
         Bytes set = folders({"a"});
         set.push_back(0);
         return set;
       },
       false, SetFault::trailing_bytes, ""},
  };
  for (const Hostile &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes set = c.set();
    // Windows' rules are on for each case, so none of these sets may depend on a name those rules
    // refuse.
    ReadOut out = read_set(set, true, c.fold_case);
    EXPECT_EQ(out.fault, c.fault);
    EXPECT_EQ(out.path, c.path);
    if (c.fold_case) {
      // Without folding case the same paths are different ones.
      EXPECT_EQ(read_set(set, true, false).fault, SetFault::none);
    }
  }
}

TEST(PatchSet, EveryTruncationIsRefused) {
  // The items cover a folder, an added file, a changed one and an empty unchanged one, so the cuts
  // fall in each kind of field, inside patches and in the end record.
  Bytes set = raw_set({folder("d", on_b | folder_b), file("d/f", on_b, nullptr, "new"),
                       file("g", on_a | on_b, "abc", "abd"), file("h", on_a | on_b, "", "")});
  ASSERT_EQ(read_set(set).fault, SetFault::none);
  for (size_t n = 0; n < set.size(); ++n) {
    SCOPED_TRACE(n);
    Bytes cut(set.begin(), set.begin() + std::ptrdiff_t(n));
    // Below four bytes the magic is incomplete and the data cannot be known as a set; from four on
    // it is one that ends too early. A cut between two entries counts too, because the end record
    // is missing.
    EXPECT_EQ(read_set(cut).fault, n < 4 ? SetFault::not_a_set : SetFault::truncated);
  }
}

TEST(PatchSet, AFailedReadIsUnreadable) {
  // A patch longer than the read-ahead, so that a read after it fails on the way.
  Bytes a(100000, 'a'), b(100000, 'b');
  Bytes set = raw_set({file("big", on_a | on_b, &a, &b), folder("z", on_b | folder_b)});
  ASSERT_GT(set.size(), 100000u);
  // Offset 0 fails the first read, so no entry comes out. The last offset fails the read that
  // takes in the final checksum byte; "big" has been handed out by then, but "z" lies in that same
  // last stretch and is not, hence one entry.
  for (uint64 fail_from : {uint64(0), uint64(set.size() - 1)}) {
    MemorySource source(set, fail_from);
    Reader reader(source, false, false);
    Entry e;
    uint64 entries = 0;
    if (reader.open()) {
      while (reader.next(e)) ++entries;
    }
    EXPECT_EQ(reader.fault(), SetFault::unreadable) << fail_from;
    EXPECT_EQ(entries, fail_from ? 1u : 0u);
  }
}

// The documented vectors: a set of an added empty folder and a changed file.
const char *const documented_set =  //
    "4B 56 54 53"                   // magic
    "84 64 6F 63 73 0A"             // "docs", on_b | folder_b
    "88 6E 6F 74 65 2E 74 78 74 03" // "note.txt", on_a | on_b
    "83 83 48 03 83 A3 EB 96 E7 3D" // sizes 3, 3 and their checksums
    "15 00 00 00 00 00 00 00"       // 21 patch bytes
    "4B 56 54 31 83 83 82 07 00 48 03 83 A3 EB 96 E7 3D 1A 0D FB 9A" // the KVT patch
    "80 82 8C 54 F1 E2"; // the end record: 2 entries, checksum

Bytes from_hex(const char *hex) {
  Bytes out;
  unsigned value;
  int used;
  // The space skips blanks between bytes, %2x takes at most two digits and %n stores how far the
  // scan got. %n does not count as a conversion, so success is 1; at the end of the text sscanf
  // returns EOF and the loop stops.
  while (std::sscanf(hex, " %2x%n", &value, &used) == 1) {
    out.push_back(uint8(value));
    hex += used;
  }
  return out;
}

TEST(PatchSet, DocumentedVectors) {
  Bytes expected = from_hex(documented_set);
  ASSERT_EQ(expected.size(), 65u);
  std::vector<Item> items = {folder("docs", on_b | folder_b),
                             file("note.txt", on_a | on_b, "ABC", "ABD")};
  EXPECT_EQ(written_set(items, false), expected);
  EXPECT_EQ(read_set(expected).fault, SetFault::none);

  // One byte replaced in the documented set. 4E turns "note.txt" into "Note.txt", which sorts
  // before "docs" because N is 4E and d is 64; 0E adds a bit to the flags 0A of "docs". Both are
  // reported with their path, ahead of the checksum that the change breaks as well.
  struct Damage {
    size_t offset;
    uint8 value;
    SetFault fault;
    const char *path;
  } damages[] = {
      {26, 0xEA, SetFault::manifest_checksum, ""}, // crc_b's first byte
      {11, 0x4E, SetFault::out_of_order, "Note.txt"},
      {9, 0x0E, SetFault::bad_flags, "docs"},
  };
  for (const Damage &d : damages) {
    Bytes damaged = expected;
    damaged[d.offset] = d.value;
    ReadOut out = read_set(damaged);
    EXPECT_EQ(out.fault, d.fault) << d.offset;
    EXPECT_EQ(out.path, d.path);
  }
}

// Walks 100000 entries and holds the reader's peak to 40 bytes an entry plus the paths and a fixed
// part. With 2089000 path bytes the limit comes to 6613288 bytes.
TEST(PatchSet, ReaderMemoryIsBoundedByThePaths) {
  // 1000 folders of 99 unchanged files each, in byte order.
  const size_t folders = 1000, files = 99;
  MemorySink sink;
  Writer writer(sink);
  ASSERT_TRUE(writer.begin());
  uint64 path_bytes = 0;
  char name[32];
  for (size_t d = 0; d < folders; ++d) {
    // The zeros in front make byte order agree with counting order, which the writer requires:
    // without them "folder10" would sort before "folder2".
    std::snprintf(name, sizeof name, "folder%04u", unsigned(d));
    Item dir = folder(name, on_a | on_b | folder_a | folder_b);
    ASSERT_TRUE(writer.add(dir.entry));
    path_bytes += dir.entry.path.size();
    for (size_t f = 0; f < files; ++f) {
      std::snprintf(name, sizeof name, "folder%04u/file%02u.dat", unsigned(d), unsigned(f));
      Entry e;
      e.path = name;
      e.flags = on_a | on_b;
      // Equal sizes and checksums make the file unchanged, so it carries no patch and the next
      // add() may follow at once. No content with this checksum is needed.
      e.size_a = e.size_b = 100;
      e.crc_a = e.crc_b = 0x12345678;
      ASSERT_TRUE(writer.add(e));
      path_bytes += e.path.size();
    }
  }
  ASSERT_TRUE(writer.finish());
  const uint64 entries = folders * (files + 1);

  for (bool fold_case : {false, true}) {
    MemorySource source(sink.bytes);
    // Taken once the source exists, so the set's own bytes are part of the starting level. Setting
    // the peak back to that level drops the higher one that building the set may have left.
    size_t before = live_bytes.load();
    peak_bytes = before;
    {
      Reader reader(source, true, fold_case);
      ASSERT_TRUE(reader.open());
      // A single entry is used over and over. Collecting them, as read_set() does, would count the
      // test's own copies as the reader's memory.
      Entry e;
      while (reader.next(e)) {
      }
      ASSERT_EQ(reader.fault(), SetFault::none);
      ASSERT_EQ(reader.entry_count(), entries);
    }
    // The peak stays on record after the reader is gone, since freeing lowers live_bytes alone.
    size_t peak = peak_bytes.load() - before;
    // The read-ahead and the last arena block are a fixed cost.
    const size_t fixed = 512 * 1024;
    EXPECT_LE(peak, 40 * entries + path_bytes + fixed)
        << double(peak - path_bytes) / double(entries) << " bytes an entry besides the paths";
  }
}

} // namespace
