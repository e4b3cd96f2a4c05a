// Writes the hostile and damaged folder patch sets that tests/sets/hostile.sh feeds to kvt, and
// the table of them, cases.txt: one line per set, "NAME SCOPE TOKEN", where SCOPE says where
// kvt refuses it ("all"; "windows": refused by the Windows build only, a legal name elsewhere)
// and TOKEN is a visible part of the path the refusal must name ("-": no path to name).
//   make_sets FOLDER
// Every set begins with the entry "!first", a changed file ("aaaa" on side A, "bbbb" on side B)
// that sorts before every other entry: a front end that writes it before it has read the
// whole manifest leaves a trace in the folder. Sets the Writer accepts are written by it and
// checked byte for byte against the layout as encoded here; the rest are written here alone.
#include "engine/format.h"
#include "engine/patch_engine.h"
#include "engine/patch_set.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using patch_set::Entry;

struct Item {
  std::string path;
  uint8 flags;
  std::string a, b; // the file's bytes on each side it is a file on
};

const uint8 changed = patch_set::on_a | patch_set::on_b;
const uint8 added = patch_set::on_b;

Item first_item() {
  return {"!first", changed, "aaaa", "bbbb"};
}
Item added_file(const std::string &path) {
  return {path, added, "", "hostile\n"};
}

std::string folder;

uint32 crc_of(const std::string &bytes) {
  return crc32(reinterpret_cast<const uint8 *>(bytes.data()), uint32(bytes.size()));
}

std::string varint(uint64 value) {
  uint8 bytes[patch_format::longest_varint];
  return std::string(reinterpret_cast<char *>(bytes), patch_format::encode_varint(value, bytes));
}

std::string le(uint64 value, int width) {
  std::string bytes;
  for (int i = 0; i < width; ++i) bytes += char(value >> (8 * i) & 0xFF);
  return bytes;
}

// The engine's own patch from a to b, through a file of the folder.
bool make_patch(const std::string &a, const std::string &b, std::string &patch) {
  const std::string path = folder + "/patch.tmp";
  PatchEngine engine;
  if (engine.create(path.c_str(), reinterpret_cast<const uint8 *>(a.data()), uint32(a.size()),
                    reinterpret_cast<const uint8 *>(b.data()), uint32(b.size())) != PatchResult::ok)
    return false;
  std::ifstream in(path, std::ios::binary);
  patch.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return !patch.empty();
}

struct Encoded {
  std::vector<Entry> entries;
  std::vector<std::string> patches;
  std::string bytes;
  std::vector<uint64> patch_offsets; // where each entry's patch bytes begin in bytes
};

bool encode(const std::vector<Item> &items, Encoded &out) {
  std::string manifest(reinterpret_cast<const char *>(patch_set::magic), 4);
  out.bytes = manifest;
  for (const Item &item : items) {
    Entry entry;
    entry.path = item.path;
    entry.flags = item.flags;
    std::string patch;
    if (entry.has_file()) {
      entry.size_a = item.a.size();
      entry.size_b = item.b.size();
      entry.crc_a = crc_of(item.a);
      entry.crc_b = crc_of(item.b);
      if (entry.carries_patch() && !make_patch(item.a, item.b, patch)) return false;
      entry.patch_size = patch.size();
    }
    std::string fields = varint(entry.path.size()) + entry.path + char(entry.flags);
    if (entry.has_file())
      fields += varint(entry.size_a) + varint(entry.size_b) + le(entry.crc_a, 4) +
                le(entry.crc_b, 4) + le(entry.patch_size, 8);
    manifest += fields;
    out.bytes += fields;
    out.patch_offsets.push_back(out.bytes.size());
    out.bytes += patch;
    out.entries.push_back(entry);
    out.patches.push_back(patch);
  }
  const std::string end = varint(0) + varint(items.size());
  manifest += end;
  out.bytes += end + le(crc_of(manifest), 4);
  return true;
}

class MemorySink : public patch_set::ByteSink {
public:
  std::string bytes;
  bool write(const uint8 *data, size_t n) override {
    bytes.append(reinterpret_cast<const char *>(data), n);
    return true;
  }
  bool write_at(uint64 offset, const uint8 *data, size_t n) override {
    if (offset + n > bytes.size()) return false;
    bytes.replace(offset, n, reinterpret_cast<const char *>(data), n);
    return true;
  }
};

// The Writer's bytes for the entries, or false where it refuses them.
bool written_by_writer(const Encoded &encoded, std::string &bytes) {
  MemorySink sink;
  patch_set::Writer writer(sink);
  if (!writer.begin()) return false;
  for (size_t i = 0; i < encoded.entries.size(); ++i) {
    const std::string &patch = encoded.patches[i];
    if (!writer.add(encoded.entries[i]) ||
        !writer.patch_bytes(reinterpret_cast<const uint8 *>(patch.data()), patch.size()))
      return false;
  }
  if (!writer.finish()) return false;
  bytes = sink.bytes;
  return true;
}

std::ofstream table;
int failures = 0;

// Writes NAME.kvts, after damage() had its say over the bytes, and its line of the table.
template <class Damage>
void emit(const std::string &name, const std::string &scope, const std::string &token,
          const std::vector<Item> &items, Damage damage) {
  Encoded encoded;
  if (!encode(items, encoded)) {
    std::fprintf(stderr, "make_sets: %s: the engine made no patch\n", name.c_str());
    ++failures;
    return;
  }
  std::string by_writer;
  if (written_by_writer(encoded, by_writer) && by_writer != encoded.bytes) {
    std::fprintf(stderr, "make_sets: %s: the Writer's bytes are not the set's layout\n",
                 name.c_str());
    ++failures;
  }
  damage(encoded);
  std::ofstream(folder + "/" + name + ".kvts", std::ios::binary) << encoded.bytes;
  table << name << ' ' << scope << ' ' << token << '\n';
}

void emit(const std::string &name, const std::string &scope, const std::string &token,
          std::vector<Item> items) {
  items.insert(items.begin(), first_item());
  emit(name, scope, token, items, [](Encoded &) {});
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sets FOLDER\n");
    return 2;
  }
  folder = argv[1];
  table.open(folder + "/cases.txt", std::ios::binary); // "\n" a line on every system

  // Paths that no system may write: each the one added file after "!first".
  const struct {
    const char *name;
    std::string path, token;
  } refused_everywhere[] = {
      {"absolute", "/abs-root", "abs-root"},
      {"drive_letter", "C:/drive-c", "drive-c"},
      {"drive_relative", "D:drive-d", "drive-d"},
      {"dot_dot_start", "../up-start", "up-start"},
      {"dot_dot_middle", "mid/../up-mid", "up-mid"},
      {"dot_dot_end", "up-end/..", "up-end"},
      {"empty_component", "empty//component", "component"},
      {"dot_start", "./dot-start", "dot-start"},
      {"dot_middle", "dot/./middle", "middle"},
      {"trailing_slash", "slash-end/", "slash-end"},
      {"backslash", "back\\slash", "slash"},
      {"backslash_dot_dot", "..\\up-back", "up-back"},
      {"nul_byte", std::string("nul\0inside", 10), "inside"},
      {"control", "ctl\x01one", "one"},
      {"newline", "line\nbreak", "break"},
      {"delete",
       "del\x7F"
       "char",
       "char"},
      {"not_utf8", "bad\xFF\xFEutf8", "utf8"},
  };
  for (const auto &c : refused_everywhere) emit(c.name, "all", c.token, {added_file(c.path)});

  // Names only Windows refuses; elsewhere they are files like any other.
  const struct {
    const char *name, *path, *token;
  } refused_on_windows[] = {
      {"reserved_con", "CON", "CON"},
      {"reserved_nul_extension", "nul.txt", "nul.txt"},
      {"reserved_com_mixed_case", "Com1.log", "Com1"},
      {"reserved_lpt", "lpt9", "lpt9"},
      {"reserved_aux_in_folder", "aux-dir/AUX", "AUX"},
      {"char_less", "angle<left", "angle"},
      {"char_greater", "angle>right", "right"},
      {"char_colon", "colon:mid", "colon"},
      {"char_quote", "quote\"d", "quote"},
      {"char_pipe", "pipe|bar", "pipe"},
      {"char_question", "quest?ion", "quest"},
      {"char_star", "star*", "star"},
      {"trailing_dot", "dot-end.", "dot-end"},
      {"trailing_space", "space-end ", "space-end"},
      {"trailing_dot_folder", "dotdir./inside", "dotdir"},
  };
  const Item new_folder = {"", patch_set::on_b | patch_set::folder_b, "", ""};
  for (const auto &c : refused_on_windows) {
    std::vector<Item> items;
    const std::string path = c.path;
    if (path.find('/') != std::string::npos) {
      Item parent = new_folder;
      parent.path = path.substr(0, path.find('/'));
      items.push_back(parent);
    }
    items.push_back(added_file(path));
    emit(c.name, "windows", c.token, items);
  }

  // Two entries where one may be.
  emit("duplicate", "all", "dup-twice", {added_file("dup-twice"), added_file("dup-twice")});
  emit("differ_in_case", "windows", "ase-fold", {added_file("Case-fold"), added_file("case-fold")});
  emit("through_file", "all", "inner", {added_file("thru-file"), added_file("thru-file/inner")});

  // A sound set, then one byte of its manifest changed (a name still in order, so that only the
  // manifest checksum can tell), then one byte of its last entry's carried patch.
  const std::vector<Item> sound = {first_item(), {"zz-last", changed, "old last", "new last"}};
  emit("sound", "none", "-", sound, [](Encoded &) {});
  emit("damaged_manifest", "all", "-", sound, [](Encoded &e) {
    e.bytes[e.bytes.find("zz-last") + 6] ^= 0x01; // "zz-last" becomes "zz-lasu"
  });
  emit("damaged_patch", "all", "zz-last", sound, [](Encoded &e) {
    // The first byte of its hunk's data, past the magic, the two sizes and the skip.
    e.bytes[e.patch_offsets[1] + 4 + 2 + 1] ^= 0x40;
  });
  table.close();
  return failures == 0 ? 0 : 1;
}
