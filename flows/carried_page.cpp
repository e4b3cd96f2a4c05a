// The page that carries a patch, made from the page's template, and the lines
// of a set's entries.
#include "flows/carried_page.h"

#include "engine/patch_info.h"
#include "system/file_io.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char fields_mark[] = "@KVT_PATCH_FIELDS@";
const char bytes_mark[] = "@KVT_PATCH_BYTES@";

// The patch sits in the page nearly as it is: the browser reads the page as
// windows-1252, one character a byte, and only the bytes its HTML parser
// would change or take for the element's end are written as the escape byte
// and a letter: the escape byte itself "a", CR "b", "<" before "/" or "!" "c".
// The page reads them back (carriedBytes in web/page.js).
const uint8 cr = 13, lt = 60, slash = 0x2f, bang = 0x21;

// The escape byte: the rarest of the bytes that are neither escaped nor read
// after "<", the lowest of a tie, so that the page grows the least.
uint8 escape_byte(const uint8 *bytes, size_t n) {
  uint64 count[256] = {};
  for (size_t i = 0; i < n; ++i) ++count[bytes[i]];
  int best = -1;
  for (int b = 0; b < 256; ++b)
    if (b != cr && b != lt && b != slash && b != bang && (best < 0 || count[b] < count[best]))
      best = b;
  return uint8(best);
}

// The patch's name without its folder, in the percent form of an attribute
// that holds ASCII alone; the page decodes it as UTF-8.
std::string name_field(const char *path) {
  const char *name = path;
  for (const char *at = path; *at; ++at)
    if (*at == '/' || *at == '\\') name = at + 1;
  std::string field;
  for (const char *at = name; *at; ++at) {
    unsigned char c = static_cast<unsigned char>(*at);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '_' || c == '-') {
      field += char(c);
    } else {
      char code[4];
      snprintf(code, sizeof code, "%%%02X", c);
      field += code;
    }
  }
  return field;
}

// Gathers the page's bytes into pieces for the output.
class PageWriter {
public:
  explicit PageWriter(PageOutput &output) : out(output), buffer(piece_size) {}
  void text(const char *data, size_t n) {
    for (size_t i = 0; i < n; ++i) put(uint8(data[i]));
  }
  void bytes(const uint8 *data, size_t n, uint8 escape) {
    for (size_t i = 0; i < n; ++i) {
      uint8 b = data[i];
      char letter = b == escape                                                             ? 'a'
                    : b == cr                                                               ? 'b'
                    : b == lt && i + 1 < n && (data[i + 1] == slash || data[i + 1] == bang) ? 'c'
                                                                                            : 0;
      if (letter) {
        put(escape);
        put(uint8(letter));
      } else {
        put(b);
      }
    }
  }
  bool finish() {
    flush();
    return taken;
  }
  uint64 size() const { return total; }

private:
  void put(uint8 b) {
    ++total;
    buffer[used++] = b;
    if (used == piece_size) flush();
  }
  void flush() {
    if (used && taken) taken = out.write(buffer.data(), used);
    used = 0;
  }
  PageOutput &out;
  static constexpr size_t piece_size = 1 << 16;
  std::vector<uint8> buffer; // on the heap: the page's engine has a small stack
  size_t used = 0;
  uint64 total = 0;
  bool taken = true;
};

} // namespace

uint64 write_carried_page(const char *page_template, size_t template_size, const uint8 *patch,
                          size_t patch_size, const char *patch_path, uint64 size_a, uint64 size_b,
                          PageOutput &out) {
  const std::string_view tmpl(page_template, template_size);
  const size_t fields_at = tmpl.find(fields_mark);
  const size_t bytes_at = tmpl.find(bytes_mark);
  if (fields_at == tmpl.npos || bytes_at == tmpl.npos || bytes_at < fields_at) return 0;
  const uint8 escape = escape_byte(patch, patch_size);
  char sizes[96];
  snprintf(sizes, sizeof sizes, "\" data-size-a=\"%llu\" data-size-b=\"%llu\" data-escape=\"%u\"",
           static_cast<unsigned long long>(size_a), static_cast<unsigned long long>(size_b),
           unsigned(escape));
  const std::string fields = " data-name=\"" + name_field(patch_path) + sizes;

  PageWriter page(out);
  page.text(tmpl.data(), fields_at);
  page.text(fields.data(), fields.size());
  const size_t between = fields_at + strlen(fields_mark);
  page.text(tmpl.data() + between, bytes_at - between);
  page.bytes(patch, patch_size, escape);
  const size_t tail = bytes_at + strlen(bytes_mark);
  page.text(tmpl.data() + tail, tmpl.size() - tail);
  return page.finish() ? page.size() : 0;
}

std::string set_entry_line(const patch_set::Entry &entry) {
  // What the entry does, and the detail's format, with the sizes it shows.
  struct Shown {
    const char *kind, *detail;
    unsigned long long first, second;
  };
  const unsigned long long a = entry.size_a, b = entry.size_b;
  Shown shown = {"unchanged", ": a folder", 0, 0};
  switch (set_change(entry)) {
  case SetChange::changed: shown = {"changed", ": %llu -> %llu bytes", a, b}; break;
  case SetChange::added: shown = {"added", ": %llu bytes", b, 0}; break;
  case SetChange::removed: shown = {"removed", ": %llu bytes", a, 0}; break;
  case SetChange::unchanged: shown = {"unchanged", ": %llu bytes", a, 0}; break;
  case SetChange::folder_added: shown = {"added", ": a folder", 0, 0}; break;
  case SetChange::folder_removed: shown = {"removed", ": a folder", 0, 0}; break;
  case SetChange::folder: break;
  case SetChange::file_to_folder:
    shown = {"changed", ": a file of %llu bytes -> a folder", a, 0};
    break;
  case SetChange::folder_to_file:
    shown = {"changed", ": a folder -> a file of %llu bytes", b, 0};
    break;
  }
  char line[160];
  snprintf(line, sizeof line, "%-10s '", shown.kind);
  std::string text = line + entry.path + "'";
  snprintf(line, sizeof line, shown.detail, shown.first, shown.second);
  text += line;
  if (entry.is_file(false) && entry.is_file(true) &&
      entry.executable(false) != entry.executable(true))
    text += entry.executable(true) ? ", made executable" : ", no longer executable";
  if (entry.patch_size) {
    snprintf(line, sizeof line, ", patch %llu bytes",
             static_cast<unsigned long long>(entry.patch_size));
    text += line;
  }
  return text;
}

namespace {

struct MemorySource final : patch_set::ByteSource {
  const uint8 *bytes;
  size_t n;
  MemorySource(const uint8 *b, size_t size) : bytes(b), n(size) {}
  uint64 size() const override { return n; }
  bool read_at(uint64 offset, uint8 *data, size_t count) override {
    if (offset > n || count > n - offset) return false;
    memcpy(data, bytes + offset, count);
    return true;
  }
};

struct FileSource final : patch_set::ByteSource {
  InputFile &file;
  explicit FileSource(InputFile &f) : file(f) {}
  uint64 size() const override { return file.size(); }
  bool read_at(uint64 offset, uint8 *data, size_t n) override {
    return file.read_at(offset, data, n);
  }
};

} // namespace

bool set_is_whole(const uint8 *set, size_t n) {
  MemorySource source(set, n);
  patch_set::Reader reader(source, false, false);
  patch_set::Entry entry;
  if (!reader.open()) return false;
  while (reader.next(entry)) {
  }
  return reader.fault() == patch_set::SetFault::none;
}

bool log_set_changes(FlowSink &sink, const char *set_path) {
  InputFile file;
  if (!file.open(set_path)) {
    sink.log_line("Failed! File cannot be read.");
    return false;
  }
  FileSource source(file);
  patch_set::Reader reader(source, false, false);
  patch_set::Entry entry;
  bool opened = reader.open();
  while (opened && reader.next(entry)) {
    SetChange change = set_change(entry);
    if (change != SetChange::unchanged && change != SetChange::folder)
      sink.log_line(set_entry_line(entry).c_str());
  }
  if (reader.fault() == patch_set::SetFault::none) return true;
  sink.log_line("Failed! The patch is damaged: a page carries only a whole patch.");
  return false;
}
