// kvt page: writes one HTML file that holds the page, its engine and a
// patch's bytes; opened in a browser, even from the disk and without a
// network, it applies that patch to the file chosen there.
#include "cli/page.h"
#include "engine/patch_info.h"
#include "flows/exit_status.h"
#include "flows/flows.h"
#include "flows/staged_output.h"
#include "system/file_io.h"
#include "system/file_system.h"
#include "system/filemap.h"

#include <cstdio>
#include <cstring>
#include <string>

// The web build's template of the page (kvt-page-template.html), embedded by
// the build; empty when kvt was built without it.
extern const char page_template[];
extern const unsigned long long page_template_size;

namespace {

const char usage_line[] = "usage: kvt page [-f] PATCH [-o OUT.html]\n";
// The largest patch a page carries: the browser holds the page's text, at two
// bytes a character, beside the patch's bytes (see docs/performance.md). The
// page's create tab keeps to the same (pageLimit in web/page.js).
constexpr uint64 page_limit = uint64(256) << 20;

int usage_error(const char *problem, const char *word) {
  fputs("kvt: ", stderr);
  fprintf(stderr, problem, word);
  fputc('\n', stderr);
  fputs(usage_line, stderr);
  fputs("Try 'kvt page --help'.\n", stderr);
  return exit_usage;
}

bool ends_with(const std::string &text, const char *end) {
  size_t n = strlen(end);
  return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// The page's name by default: the patch's with ".html" for ".kvt".
std::string default_output(const char *patch) {
  std::string name = patch;
  if (ends_with(name, ".kvt")) name.resize(name.size() - 4);
  return name + ".html";
}

// The patch's name without its folder, as the page shows it, in the
// percent form of an attribute that holds ASCII alone.
std::string name_field(const char *patch) {
  const char *name = patch;
  for (const char *at = patch; *at; ++at)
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

// The patch sits in the page nearly as it is: the browser reads the page as
// windows-1252, one character a byte, and only the bytes its HTML parser
// would change or take for the element's end are written as the escape byte
// and a letter: the escape byte itself "a", CR "b", "<" before "/" or "!" "c".
// The escape byte is the rarest of the others, the lowest of a tie. The page
// reads it back (carriedBytes in web/page.js, which writes the same).
const uint8 cr = 13, lt = 60, slash = 0x2f, bang = 0x21;

uint8 escape_byte(const uint8 *bytes, size_t n) {
  uint64 count[256] = {};
  for (size_t i = 0; i < n; ++i) ++count[bytes[i]];
  int best = -1;
  for (int b = 0; b < 256; ++b)
    if (b != cr && b != lt && b != slash && b != bang && (best < 0 || count[b] < count[best]))
      best = b;
  return uint8(best);
}

class PageWriter {
public:
  explicit PageWriter(OutputFile &file) : out(file) {}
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
  bool close() {
    flush();
    return out.close();
  }
  uint64 size() const { return total; }

private:
  void put(uint8 b) {
    ++total;
    buffer[used++] = b;
    if (used == sizeof buffer) flush();
  }
  void flush() {
    if (used) out.write(buffer, used);
    used = 0;
  }
  OutputFile &out;
  uint8 buffer[1 << 16];
  size_t used = 0;
  uint64 total = 0;
};

int make_page(const char *patch_path, const char *output, bool force) {
  if (!page_template_size) {
    puts("Failed! This kvt was built without its page: build the page (bash scripts/build web), "
         "then kvt, or apply the patch with kvt or the served page.");
    return exit_failure;
  }
  if (is_folder(output)) {
    fprintf(stderr, "kvt: the page '%s' is a folder; name a file to write\n", output);
    fputs(usage_line, stderr);
    return exit_usage;
  }
  if (name_exists(output) && same_file(output, patch_path)) {
    fprintf(stderr, "kvt: the page and the patch are both '%s'; name another page\n", output);
    fputs(usage_line, stderr);
    return exit_usage;
  }
  if (!force && name_exists(output)) {
    fprintf(stderr, "kvt: the page '%s' exists already; -f replaces it\n", output);
    fputs(usage_line, stderr);
    return exit_usage;
  }
  filemap patch;
  if (!patch.open(patch_path, filemap::mode_read)) {
    puts("Failed! File cannot be read.");
    puts(open_fault_text(patch.last_fault()));
    return exit_failure;
  }
  if (patch.size() > page_limit) {
    printf("Failed! The patch is %s; a page carries a patch of at most %s. Send the patch itself, "
           "to be applied with kvt or on the served page.\n",
           size_text(patch.size()).data, unit_size_text(page_limit).data);
    return exit_failure;
  }
  PatchInfo info = read_patch_info(patch.data(), patch.size());
  if (!info.is_patch) {
    printf("'%s' is not a KVT patch (%s).\n", patch_path, info.fault);
    return exit_failure;
  }
  if (!info.checksum_holds() || info.fault || !info.has_sizes) {
    puts("Failed! The patch is damaged: a page carries only a whole patch.");
    return exit_failure;
  }

  const std::string tmpl(page_template, page_template_size);
  const size_t fields_at = tmpl.find("@KVT_PATCH_FIELDS@");
  const size_t bytes_at = tmpl.find("@KVT_PATCH_BYTES@");
  const uint8 escape = escape_byte(patch.data(), patch.size());
  char sizes[96];
  snprintf(sizes, sizeof sizes, "\" data-size-a=\"%llu\" data-size-b=\"%llu\" data-escape=\"%u\"",
           static_cast<unsigned long long>(info.size_a),
           static_cast<unsigned long long>(info.size_b), unsigned(escape));
  const std::string fields = " data-name=\"" + name_field(patch_path) + sizes;

  StagedOutput staged;
  OutputFile file;
  PageWriter page(file);
  bool written = staged.reserve(output) && file.open(staged.path());
  if (written) {
    page.text(tmpl.data(), fields_at);
    page.text(fields.data(), fields.size());
    const size_t between = fields_at + strlen("@KVT_PATCH_FIELDS@");
    page.text(tmpl.data() + between, bytes_at - between);
    page.bytes(patch.data(), patch.size(), escape);
    const size_t tail = bytes_at + strlen("@KVT_PATCH_BYTES@");
    page.text(tmpl.data() + tail, tmpl.size() - tail);
    written = page.close() && staged.commit();
  }
  if (!written) {
    write_fault fault = file.last_fault() != write_fault::none ? file.last_fault() : staged.fault();
    puts("Failed! Output file could not be written.");
    puts(write_fault_text(fault));
    return exit_failure;
  }
  printf("Page '%s' written, %s: opened in a browser, it applies the patch '%s' to the file "
         "chosen there.\n",
         output, size_text(page.size()).data, patch_path);
  return exit_success;
}

} // namespace

int page_command(int count, char **words) {
  bool force = false;
  const char *output = nullptr, *patch = nullptr;
  bool options_ended = false;
  for (int i = 0; i < count; ++i) {
    const char *word = words[i];
    bool option = !options_ended && word[0] == '-' && word[1] != 0;
    if (!option) {
      if (patch) return usage_error("unexpected argument '%s'", word);
      patch = word;
    } else if (!strcmp(word, "--")) {
      options_ended = true;
    } else if (!strcmp(word, "-f") || !strcmp(word, "--force")) {
      force = true;
    } else if (!strcmp(word, "-o") || !strcmp(word, "--output")) {
      if (++i == count) return usage_error("option '%s' needs the page's file name", word);
      output = words[i];
    } else {
      return usage_error("unknown option '%s'", word);
    }
  }
  if (!patch) {
    fputs("kvt: page takes 1 file, 0 given\n", stderr);
    fputs(usage_line, stderr);
    fputs("Try 'kvt page --help'.\n", stderr);
    return exit_usage;
  }
  const std::string named = output ? output : default_output(patch);
  return make_page(patch, named.c_str(), force);
}
