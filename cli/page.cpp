// kvt page: writes one HTML file that holds the page, its engine and a
// patch's bytes; opened in a browser, even from the disk and without a
// network, it applies that patch to the file chosen there, or a patch set to
// the folder chosen there.
#include "cli/page.h"
#include "engine/patch_info.h"
#include "engine/patch_set.h"
#include "flows/carried_page.h"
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
// make_page tests this count to learn whether a page was built in, and write_carried_page gets it
// beside the template, so the length comes from here.
extern const unsigned long long page_template_size;

namespace {

const char usage_line[] = "usage: kvt page [-f] PATCH [-o OUT.html]\n";

// `problem` is used as a printf format, so it must hold one %s for `word` and no other conversion.
// The result is the exit status, which lets a caller return the call directly.
int usage_error(const char *problem, const char *word) {
  fputs("kvt: ", stderr);
  fprintf(stderr, problem, word);
  fputc('\n', stderr);
  fputs(usage_line, stderr);
  fputs("Try 'kvt page --help'.\n", stderr);
  return exit_usage;
}

// The length test comes first because the subtraction after it is unsigned: a text shorter than
// `end` would wrap around to a huge position.
bool ends_with(const std::string &text, const char *end) {
  size_t n = strlen(end);
  return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// The page's name by default: the patch's with ".html" for ".kvt" or ".kvts".
std::string default_output(const char *patch) {
  std::string name = patch;
  // The two endings cannot both match one name: "a.kvt" loses 4 characters here, while "a.kvts"
  // ends in "s", passes by and loses 5 below. Both give "a.html"; "a.bin" matches neither and
  // becomes "a.bin.html".
  if (ends_with(name, ".kvt")) name.resize(name.size() - 4);
  if (ends_with(name, ".kvts")) name.resize(name.size() - 5);
  return name + ".html";
}

// The page's bytes into the staged output file.
class PageFile final : public PageOutput {
public:
  // Only a reference is kept, so the file must outlive this object and be open before the first
  // write.
  explicit PageFile(OutputFile &file) : out(file) {}
  bool write(const uint8 *bytes, size_t n) override { return out.write(bytes, n); }

private:
  OutputFile &out;
};

// Refusals that concern the output's name come first and return exit_usage before the patch is
// opened; faults of the patch or of writing return exit_failure. The output is staged only once
// the patch has passed every check.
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
  // This stands before the -f test, so that even "-f p.kvt -o p.kvt" cannot replace the patch with
  // its own page.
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
  // The patch's bytes decide which kind it is, not the ending of its name.
  const bool set = patch_set::is_set(patch.data(), patch.size());
  // A patch of exactly the limit still passes. Testing the size here spares a larger one the full
  // read that its checksum would take.
  if (patch.size() > carried_page_limit) {
    printf("Failed! The patch is %s; a page carries a patch of at most %s. Send the patch itself, "
           "to be applied with kvt or on the served page.\n",
           size_text(patch.size()).data, unit_size_text(carried_page_limit).data);
    return exit_failure;
  }
  // A set's page shows no sizes of its own: it lists the set's entries.
  PatchInfo info = set ? PatchInfo() : read_patch_info(patch.data(), patch.size());
  if (set && !set_is_whole(patch.data(), patch.size())) {
    puts("Failed! The patch is damaged: a page carries only a whole patch.");
    return exit_failure;
  }
  // read_patch_info sets `fault` whenever it leaves `is_patch` false, so the %s has a text to
  // print.
  if (!set && !info.is_patch) {
    printf("'%s' is not a KVT patch (%s).\n", patch_path, info.fault);
    return exit_failure;
  }
  // A matching checksum alone is not enough: hunks can be malformed under a checksum that holds,
  // and `fault` tells of those.
  if (!set && (!info.checksum_holds() || info.fault || !info.has_sizes)) {
    puts("Failed! The patch is damaged: a page carries only a whole patch.");
    return exit_failure;
  }

  // `page` refers to `file`, so `file` has to be declared before it.
  StagedOutput staged;
  OutputFile file;
  PageFile page(file);
  uint64 page_size = 0;
  // The file is opened only after reserve succeeds, since staged.path() names what it opens.
  bool written = staged.reserve(output) && file.open(staged.path());
  if (written) {
    page_size = write_carried_page(page_template, page_template_size, patch.data(), patch.size(),
                                   patch_path, info.size_a, info.size_b, page);
    // The order matters: the file is closed before the commit, and a failed close or a page size
    // of 0, which counts as a failed write, keeps the commit from running.
    written = file.close() && page_size && staged.commit();
  }
  if (!written) {
    // The file's own fault is preferred; the staged output's is used when the file reports none,
    // as when reserve or commit was the step that failed.
    write_fault fault = file.last_fault() != write_fault::none ? file.last_fault() : staged.fault();
    puts("Failed! Output file could not be written.");
    puts(write_fault_text(fault));
    return exit_failure;
  }
  if (set)
    printf("Page '%s' written, %s: opened in a browser, it applies the patch set '%s' to the "
           "folder chosen there.\n",
           output, size_text(page_size).data, patch_path);
  else
    printf("Page '%s' written, %s: opened in a browser, it applies the patch '%s' to the file "
           "chosen there.\n",
           output, size_text(page_size).data, patch_path);
  return exit_success;
}

} // namespace

// main hands its words over before its own option loop, so here options may also follow the patch,
// as in "p.kvt -o out.html".
int page_command(int count, char **words) {
  bool force = false;
  const char *output = nullptr, *patch = nullptr;
  bool options_ended = false;
  for (int i = 0; i < count; ++i) {
    const char *word = words[i];
    // A lone "-" counts as a file name, and so does every word after "--".
    bool option = !options_ended && word[0] == '-' && word[1] != 0;
    if (!option) {
      if (patch) return usage_error("unexpected argument '%s'", word);
      patch = word;
    } else if (!strcmp(word, "--")) {
      options_ended = true;
    } else if (!strcmp(word, "-f") || !strcmp(word, "--force")) {
      force = true;
    } else if (!strcmp(word, "-o") || !strcmp(word, "--output")) {
      // The next word is taken as the name whatever it looks like, even "-f". If -o is repeated,
      // the last one holds.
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
  // The string is kept in a local so that the pointer from c_str() stays valid throughout
  // make_page.
  const std::string named = output ? output : default_output(patch);
  return make_page(patch, named.c_str(), force);
}
