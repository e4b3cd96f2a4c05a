// kvt: makes, applies and inspects KVT patches from a terminal, through the
// same flows and with the same log lines as the status window.
#include "app/flows.h"
#include "cli/check.h"
#include "cli/exit_status.h"
#include "cli/patch_info.h"
#include "cli/progress.h"
#include "engine/file_system.h"
#include "engine/filemap.h"

#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

struct Command {
  const char *name;
  const char *options; // as the usage line shows them, "" for none
  const char *files;
  int file_count;
  bool takes_force;  // -f, --force: an existing output or a read-only target may be replaced
  bool takes_bypass; // --bypass
  bool takes_quiet;  // -q, --quiet: no progress line
  const char *description;
};

const Command commands[] = {
    {"create", "[-f] [-q] ", "PATCH ORIGINAL MODIFIED", 3, true, false, true,
     "create: makes PATCH from ORIGINAL and MODIFIED and tells its size and its\n"
     "  share of the larger file. An existing PATCH is replaced only with -f\n"
     "  (--force).\n"},
    {"apply", "[-f] [-q] [--bypass] ", "PATCH SOURCE TARGET", 3, true, true, true,
     "apply: applies PATCH to SOURCE, writes the result to TARGET and tells which\n"
     "  way the patch went. An existing TARGET is replaced only with -f (--force).\n"
     "  --bypass writes the result even when the input or output checksum\n"
     "  disagrees (not recommended); a damaged patch is never applied.\n"},
    {"apply-in-place", "[-f] [-q] ", "PATCH TARGET", 2, true, false, true,
     "apply-in-place: applies PATCH to TARGET itself; TARGET is replaced only when\n"
     "  the patch applied cleanly. A patch works both ways, so applying it in place\n"
     "  twice restores TARGET's original content. A read-only TARGET is replaced\n"
     "  only with -f (--force), and stays read-only. TARGET's other names (hard\n"
     "  links), if any, keep its old content.\n"},
    {"check", "[-q] ", "PATCH FILE", 2, false, false, true,
     "check: reads FILE once and tells whether it is PATCH's original, its modified\n"
     "  file or neither, by its size and checksum, and whether PATCH is whole. It\n"
     "  writes nothing. Exit status 0 when PATCH applies to FILE, 1 otherwise.\n"},
    {"info", "", "PATCH", 1, false, false, false,
     "info: shows a patch's sizes, checksums and hunks without applying it.\n"},
};

const char help_tail[] =
    "Options come before the files; \"--\" ends them.\n"
    "While an operation runs longer than about a second, its progress (share done\n"
    "and MiB/s) is shown on one line of standard error, only when that is a\n"
    "terminal. -q (--quiet) leaves that line out; every other line stays.\n"
    "A patch works both ways: applied to either of its two files it yields the other.\n"
    "Exit status: 0 success; 1 failure, nothing written; 2 wrong usage, or an\n"
    "existing output or a read-only target refused, nothing written; 3 output\n"
    "written although a checksum disagreed (--bypass).\n";

const Command *find_command(const char *name) {
  for (const Command &command : commands)
    if (!strcmp(command.name, name)) return &command;
  return nullptr;
}

void print_usage_line(FILE *to, const char *lead, const Command &command) {
  fprintf(to, "%skvt %s %s%s\n", lead, command.name, command.options, command.files);
}

void print_usage(FILE *to) {
  const char *lead = "usage: ";
  for (const Command &command : commands) {
    print_usage_line(to, lead, command);
    lead = "       ";
  }
  fprintf(to, "%skvt help [COMMAND] | --help | --version\n", lead);
}

void print_help() {
  print_usage(stdout);
  for (const Command &command : commands) printf("\n%s", command.description);
  printf("\n%s", help_tail);
}

void print_command_help(const Command &command) {
  print_usage_line(stdout, "usage: ", command);
  printf("\n%s", command.description);
}

// A usage error outside any command: what is wrong, naming the word at fault
// (`problem` holds one %s for it), and where to read more.
int usage_error(const char *problem, const char *word) {
  fputs("kvt: ", stderr);
  fprintf(stderr, problem, word);
  fputs("\nTry 'kvt --help'.\n", stderr);
  return exit_usage;
}

// The end of a usage error of one command: its usage and where to read more.
int show_command_usage(const Command &command) {
  print_usage_line(stderr, "usage: ", command);
  fprintf(stderr, "Try 'kvt %s --help'.\n", command.name);
  return exit_usage;
}

// A usage error of one command: what is wrong, naming the word at fault, then
// the command's usage.
int command_error(const Command &command, const char *problem, const char *word) {
  fputs("kvt: ", stderr);
  fprintf(stderr, problem, word);
  fputc('\n', stderr);
  return show_command_usage(command);
}

// The first argument from argv[from] on that is not argv[except].
const char *other_argument(char **argv, int from, int except) {
  return argv[from == except ? from + 1 : from];
}

bool is_option(const char *word) {
  return word[0] == '-' && word[1] != 0;
}

// Whether anything has this name, even a link that leads nowhere; and the size
// of the file it names, 0 when there is none.
bool look_up(const char *path, uint64 &size) {
  size = 0;
#ifdef _WIN32
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
  size = uint64(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  return true;
#else
  struct stat info;
  if (lstat(path, &info) != 0) return false;
  if (stat(path, &info) == 0) size = static_cast<uint64>(info.st_size);
  return true;
#endif
}

uint64 size_of(const char *path) {
  uint64 size;
  look_up(path, size);
  return size;
}

// Prints each line of a flow as the status window would show it, the engine's
// progress in between, and keeps which way an applied patch went for the line
// kvt adds after the flow's own. Each line is flushed as it comes, so that a
// reader of a pipe sees where a long operation stands.
class TerminalSink : public FlowSink {
public:
  explicit TerminalSink(ProgressLine &line) : progress_line(line) {}
  void begin(const char *) override { progress_line.start(); }
  void log_line(const char *text) override {
    progress_line.clear();
    fputs(text, stdout);
    fputc('\n', stdout);
    fflush(stdout);
  }
  void finish() override {
    progress_line.clear();
    fflush(stdout);
  }
  bool has_window() const override { return false; }
  void progress(uint64 done, uint64 total) override { progress_line.update(done, total); }
  void applied(bool source_was_original) override {
    was_applied = true;
    from_original = source_was_original;
  }

  bool was_applied = false;
  bool from_original = false;

private:
  ProgressLine &progress_line;
};

// The patch's size and its share of the larger input; a large share most
// often means that data moved, which a patch of changes in place cannot follow.
void report_patch_size(const char *patch_path, const char *original_path,
                       const char *modified_path) {
  uint64 patch = size_of(patch_path), original = size_of(original_path),
         modified = size_of(modified_path);
  uint64 larger = original > modified ? original : modified;
  if (larger == 0) {
    printf("Patch size: %llu bytes; both files are empty.\n",
           static_cast<unsigned long long>(patch));
    return;
  }
  // In tenths of a percent, rounded to the nearest.
  uint64 tenths = (patch * 1000 + larger / 2) / larger;
  if (tenths == 0)
    printf("Patch size: %llu bytes, less than 0.1 %% of the larger file.\n",
           static_cast<unsigned long long>(patch));
  else
    printf("Patch size: %llu bytes, %llu.%llu %% of the larger file.\n",
           static_cast<unsigned long long>(patch), static_cast<unsigned long long>(tenths / 10),
           static_cast<unsigned long long>(tenths % 10));
  fflush(stdout);
  if (patch * 2 > larger)
    fputs("Note: the patch is more than half as large as the larger file. Inserted or\n"
          "removed data shifts everything after it, and a KVT patch stores changes in\n"
          "place only.\n",
          stderr);
}

// Which way the patch went. A bypassed checksum leaves the direction a guess
// from the sizes and checksums, and the line says so.
void report_direction(const TerminalSink &sink, FlowOutcome outcome, bool in_place) {
  if (!sink.was_applied || outcome == FlowOutcome::failure) return;
  if (in_place)
    puts(sink.from_original ? "The target was the original: it is now the modified file."
                            : "The target was the modified file: it is now the original.");
  else if (outcome == FlowOutcome::warning)
    puts(sink.from_original
             ? "The source was taken for the original: the result stands for the modified file."
             : "The source was taken for the modified file: the result stands for the original.");
  else
    puts(sink.from_original ? "The source was the original: the result is the modified file."
                            : "The source was the modified file: the result is the original.");
}

int show_info(const char *patch_path) {
  filemap patch;
  if (!patch.open(patch_path, filemap::mode_read)) {
    puts("Failed! File cannot be read.");
    puts(open_fault_text(patch.last_fault()));
    return exit_failure;
  }
  PatchInfo info = read_patch_info(patch.data(), patch.size());
  if (!info.is_patch) {
    printf("'%s' is not a KVT patch (%s).\n", patch_path, info.fault);
    return exit_failure;
  }
  printf("Patch file:       %s, %llu bytes\n", patch_path,
         static_cast<unsigned long long>(patch.size()));
  if (info.has_sizes) {
    printf("Size of A:        %llu bytes\n", static_cast<unsigned long long>(info.size_a));
    printf("Size of B:        %llu bytes\n", static_cast<unsigned long long>(info.size_b));
  }
  bool holds = info.checksum_holds();
  printf("Checksum of A:    %08lX\n", static_cast<unsigned long>(info.crc_a));
  printf("Checksum of B:    %08lX\n", static_cast<unsigned long>(info.crc_b));
  if (holds)
    printf("Patch checksum:   %08lX, holds\n", static_cast<unsigned long>(info.crc_patch));
  else
    printf("Patch checksum:   %08lX, does not hold (computed %08lX)\n",
           static_cast<unsigned long>(info.crc_patch),
           static_cast<unsigned long>(info.crc_patch_computed));
  if (info.fault) {
    printf("Well-formed:      no, %s\n", info.fault);
  } else {
    printf("Well-formed:      yes\n");
    printf("Hunks:            %llu\n", static_cast<unsigned long long>(info.hunks));
    printf("Changed bytes:    %llu\n", static_cast<unsigned long long>(info.changed_bytes));
  }
  return !info.fault && holds ? exit_success : exit_failure;
}

bool is_help(const char *word) {
  return !strcmp(word, "--help") || !strcmp(word, "-h");
}

} // namespace

int main(int argc, char **argv) {
  // Ctrl-C or a request to end leaves no temporary file behind.
  remove_armed_file_on_interrupt();
  if (argc < 2) {
    fputs("kvt: no command given\n", stderr);
    print_usage(stderr);
    fputs("Try 'kvt --help'.\n", stderr);
    return exit_usage;
  }
  const char *word = argv[1];
  if (is_help(word) || !strcmp(word, "--version")) {
    if (argc > 2)
      return usage_error(is_help(word) ? "unexpected argument '%s' after --help"
                                       : "unexpected argument '%s' after --version",
                         argv[2]);
    if (is_help(word))
      print_help();
    else
      puts("kvt " KVT_VERSION);
    return exit_success;
  }
  if (!strcmp(word, "help")) {
    if (argc == 2) {
      print_help();
      return exit_success;
    }
    const Command *command = find_command(argv[2]);
    if (!command) return usage_error("unknown command '%s'", argv[2]);
    if (argc > 3) return command_error(*command, "unexpected argument '%s'", argv[3]);
    print_command_help(*command);
    return exit_success;
  }
  const Command *found = find_command(word);
  if (!found)
    return usage_error(is_option(word) ? "unknown option '%s'" : "unknown command '%s'", word);
  const Command &command = *found;

  // Options come first; "--" ends them, so that a file may be named "--bypass".
  bool force = false, bypass = false, quiet = false, options_ended = false;
  int first = 2;
  for (; first < argc && is_option(argv[first]); ++first) {
    const char *option = argv[first];
    if (!strcmp(option, "--")) {
      options_ended = true;
      ++first;
      break;
    }
    if (is_help(option)) {
      if (argc > 3)
        return command_error(command, "unexpected argument '%s' with --help",
                             other_argument(argv, 2, first));
      print_command_help(command);
      return exit_success;
    }
    if (command.takes_force && (!strcmp(option, "-f") || !strcmp(option, "--force")))
      force = true;
    else if (command.takes_bypass && !strcmp(option, "--bypass"))
      bypass = true;
    else if (command.takes_quiet && (!strcmp(option, "-q") || !strcmp(option, "--quiet")))
      quiet = true;
    else
      return command_error(command, "unknown option '%s'", option);
  }
  char **files = argv + first;
  int count = argc - first;
  if (!options_ended)
    for (int i = 0; i < count; ++i)
      if (is_option(files[i]))
        return command_error(command, "option '%s' after a file; options come before the files",
                             files[i]);
  if (count > command.file_count)
    return command_error(command, "unexpected argument '%s'", files[command.file_count]);
  if (count < command.file_count) {
    fprintf(stderr, "kvt: %s takes %d file%s, %d given\n", command.name, command.file_count,
            command.file_count == 1 ? "" : "s", count);
    return show_command_usage(command);
  }

  // What create or apply would replace, or a read-only target in place, is
  // kept unless forced, before anything is read or logged.
  bool creating = !strcmp(command.name, "create");
  bool in_place = !strcmp(command.name, "apply-in-place");
  if (command.takes_force && !force) {
    orva::string replacement = creating ? unasked_replacement(Operation::create, files[0])
                               : in_place
                                   ? unasked_replacement(Operation::apply_in_place, files[1])
                                   : unasked_replacement(Operation::apply, files[2], files[1]);
    if (replacement.data[0]) {
      fprintf(stderr, "kvt: %s; -f replaces it\n", replacement.data);
      print_usage_line(stderr, "usage: ", command);
      return exit_usage;
    }
  }
  ProgressLine progress(stderr, !quiet && standard_error_is_terminal());
  if (!strcmp(command.name, "check"))
    return check_file(files[0], files[1], progress) ? exit_success : exit_failure;
  TerminalSink sink(progress);
  if (creating) {
    FlowOutcome outcome = create_patch(sink, files[0], files[1], files[2]);
    if (outcome == FlowOutcome::success) report_patch_size(files[0], files[1], files[2]);
    return exit_status(outcome);
  }
  if (!strcmp(command.name, "apply")) {
    FlowOutcome outcome = apply_patch(sink, files[0], files[1], files[2], bypass);
    report_direction(sink, outcome, false);
    return exit_status(outcome);
  }
  if (in_place) {
    FlowOutcome outcome = apply_patch_in_place(sink, files[0], files[1]);
    report_direction(sink, outcome, true);
    return exit_status(outcome);
  }
  return show_info(files[0]);
}
