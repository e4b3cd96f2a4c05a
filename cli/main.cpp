// kvt: makes, applies and inspects KVT patches from a terminal, through the
// same flows and with the same log lines as the status window.
#include "cli/page.h"
#include "cli/progress.h"
#include "engine/patch_info.h"
#include "flows/carried_page.h"
#include "flows/exit_status.h"
#include "flows/flows.h"
#include "system/file_io.h"
#include "system/file_system.h"
#include "system/filemap.h"
#include "system/folder.h"
#include "system/terminal.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Command {
  const char *name;
  const char *options; // as the usage line shows them, "" for none
  const char *files;
  int file_count;
  const char *set_files; // the form of a patch set
  int set_fewest;        // files the set form takes at the least (file_count at most)
  bool takes_force;      // -f, --force: an existing output or a read-only target may be replaced
  bool takes_bypass;     // --bypass
  bool takes_quiet;      // -q, --quiet: no progress line
  const char *description;
};

const Command commands[] = {
    {"create", "[-f] [-q] ", "PATCH ORIGINAL MODIFIED", 3, "SET OLD_FOLDER NEW_FOLDER", 3, true,
     false, true,
     "create: makes PATCH from ORIGINAL and MODIFIED and tells its size and its\n"
     "  share of the larger file. An existing PATCH is replaced only with -f\n"
     "  (--force).\n"
     "  Given two folders, makes the patch set SET: a KVT patch for each file that\n"
     "  changes, with the files added and removed, the empty folders and the\n"
     "  executable bit. Symbolic links and special files are neither followed nor\n"
     "  stored; each is named in a line.\n"},
    {"apply", "[-f] [-q] [--bypass] ", "PATCH SOURCE TARGET", 3, "SET FOLDER [TARGET_FOLDER]", 2,
     true, true, true,
     "apply: applies PATCH to SOURCE, writes the result to TARGET and tells which\n"
     "  way the patch went. An existing TARGET is replaced only with -f (--force).\n"
     "  --bypass writes the result even when the input or output checksum\n"
     "  disagrees (not recommended); a damaged patch is never applied, and a\n"
     "  SOURCE of neither of the patch's two sizes gives no result at all.\n"
     "  Given a patch set, updates FOLDER itself to the set's other version, either\n"
     "  way, or writes that version into TARGET_FOLDER, which must not exist or be\n"
     "  empty unless -f, which writes into it and replaces only the paths the set\n"
     "  names. Every file is checked before anything is written. Cut short at any\n"
     "  moment, every file is whole, old or new, and the same command again\n"
     "  finishes the update.\n"},
    {"apply-in-place", "[-f] [-q] ", "PATCH TARGET", 2, "SET FOLDER", 2, true, false, true,
     "apply-in-place: applies PATCH to TARGET itself; TARGET is replaced only when\n"
     "  the patch applied cleanly. A patch works both ways, so applying it in place\n"
     "  twice restores TARGET's original content. A read-only TARGET is replaced\n"
     "  only with -f (--force), and stays read-only. TARGET's other names (hard\n"
     "  links), if any, keep its old content.\n"
     "  Given a patch set, updates FOLDER itself, as 'kvt apply SET FOLDER' does.\n"},
    {"check", "[-q] ", "PATCH FILE", 2, "SET FOLDER", 2, false, false, true,
     "check: reads FILE once and tells whether it is PATCH's original, its modified\n"
     "  file or neither, by its size and checksum, and whether PATCH is whole. It\n"
     "  writes nothing. Exit status 0 when PATCH applies to FILE, 1 otherwise.\n"
     "  Given a patch set, tells whether FOLDER is its old version, its new one, or\n"
     "  a half-updated mix that apply would finish, or which files match neither;\n"
     "  exit status 0 when the set applies.\n"},
    {"info", "", "PATCH", 1, "SET", 1, false, false, false,
     "info: shows a patch's sizes, checksums and hunks without applying it; of a\n"
     "  patch set, one line per entry: changed, added, removed or unchanged, with\n"
     "  its sizes.\n"},
    {"page", "[-f] ", "PATCH [-o OUT.html]", 1, nullptr, 0, true, false, false,
     "page: writes OUT.html (PATCH's name with .html for .kvt), one file that holds\n"
     "  PATCH and the page that applies it: opened in a browser, from the disk and\n"
     "  without a network, it applies PATCH to the file chosen there, as kvt apply\n"
     "  does. An existing OUT.html is replaced only with -f (--force). A patch over\n"
     "  256 MiB is refused: send it as it is.\n"},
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
    if (command.set_files)
      fprintf(to, "%skvt %s %s%s\n", lead, command.name, command.options, command.set_files);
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

// Prints each line of a flow as the status window would show it, with the
// engine's progress in between. Each line is flushed as it comes, so that a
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

private:
  ProgressLine &progress_line;
};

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
  bool holds = info.checksum_holds();
  if (!holds)
    puts("The patch is damaged: its own checksum does not hold; the fields below may be wrong.");
  printf("Patch file:       %s, %llu bytes\n", patch_path,
         static_cast<unsigned long long>(patch.size()));
  if (info.has_sizes) {
    printf("Size of A:        %llu bytes\n", static_cast<unsigned long long>(info.size_a));
    printf("Size of B:        %llu bytes\n", static_cast<unsigned long long>(info.size_b));
  }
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

// One line per entry of a set, as it changes from the old version to the new.
int show_set_info(const char *set_path) {
  InputFile file;
  if (!file.open(set_path)) {
    puts("Failed! File cannot be read.");
    puts(open_fault_text(file.last_fault()));
    return exit_failure;
  }
  struct Source : patch_set::ByteSource {
    InputFile &file;
    explicit Source(InputFile &f) : file(f) {}
    uint64 size() const override { return file.size(); }
    bool read_at(uint64 offset, uint8 *data, size_t n) override {
      return file.read_at(offset, data, n);
    }
  } source(file);
  printf("Patch set:        %s, %llu bytes\n", set_path,
         static_cast<unsigned long long>(file.size()));
  patch_set::Reader reader(source, system_keeps_windows_names(), false);
  patch_set::Entry entry;
  uint64 counts[9] = {};
  bool opened = reader.open();
  while (opened && reader.next(entry)) {
    ++counts[int(set_change(entry))];
    puts(set_entry_line(entry).c_str());
  }
  if (reader.fault() != patch_set::SetFault::none) {
    std::string why = set_fault_text(reader.fault());
    if (reader.fault() == patch_set::SetFault::bad_name)
      why += std::string(": ") + name_fault_text(reader.name_fault());
    if (!reader.fault_path().empty())
      printf("The patch set is damaged: the entry '%s' %s.\n",
             shown_path(reader.fault_path()).c_str(), why.c_str());
    else
      printf("The patch set is damaged: it %s.\n", why.c_str());
    return exit_failure;
  }
  auto count = [&](SetChange change) {
    return static_cast<unsigned long long>(counts[int(change)]);
  };
  printf("Entries:          %llu (files: %llu changed, %llu added, %llu removed, %llu "
         "unchanged; folders: %llu added, %llu removed, %llu kept)\n",
         static_cast<unsigned long long>(reader.entry_count()),
         count(SetChange::changed) + count(SetChange::file_to_folder) +
             count(SetChange::folder_to_file),
         count(SetChange::added), count(SetChange::removed), count(SetChange::unchanged),
         count(SetChange::folder_added), count(SetChange::folder_removed),
         count(SetChange::folder));
  return exit_success;
}

bool is_help(const char *word) {
  return !strcmp(word, "--help") || !strcmp(word, "-h");
}

} // namespace

int main(int argc, char **argv) {
  // Ctrl-C or a request to end leaves no temporary file behind, and says on
  // standard error, beside the progress line it erases, what the run leaves.
  // Standard output may be a file the log goes to; the line is the terminal's.
  // The line is set first: an interrupt the handler takes always has one.
  set_interrupt_line("Interrupted: nothing was written.");
  remove_armed_file_on_interrupt(true);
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
  if (!strcmp(word, "page") && !(argc == 3 && is_help(argv[2])))
    return page_command(argc - 2, argv + 2);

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
  // A patch set is told by its first bytes; its forms may take fewer files.
  bool set = strcmp(command.name, "create") != 0 && count >= 1 && is_patch_set(files[0]);
  int fewest = set ? command.set_fewest : command.file_count;
  if (count < fewest) {
    fprintf(stderr, "kvt: %s takes %d file%s, %d given\n", command.name, command.file_count,
            command.file_count == 1 ? "" : "s", count);
    return show_command_usage(command);
  }

  // A target spelled like its source asks for the file to be patched itself,
  // which is the other command's work.
  bool creating = !strcmp(command.name, "create");
  bool in_place = !strcmp(command.name, "apply-in-place");
  bool applying = !strcmp(command.name, "apply");
  // kvt apply SET FOLDER updates the folder itself.
  const char *target = applying && count == 3 ? files[2] : nullptr;
  if (applying && target && !strcmp(files[1], target)) {
    fprintf(stderr,
            "kvt: the source and the target are both '%s'; to patch that file itself, use "
            "'kvt apply-in-place PATCH TARGET'\n",
            files[1]);
    print_usage_line(stderr, "usage: ", *find_command("apply-in-place"));
    return exit_usage;
  }
  // What create or apply would replace, or a read-only target in place, is
  // kept unless forced, before anything is read or logged; a folder is never
  // replaced, and forced, the flow says so. A set's target folder may exist
  // empty; one that is not is written into only when forced.
  if (command.takes_force && !force && (!applying || target)) {
    const char *output = creating ? files[0] : files[2];
    if (!in_place && !set && is_folder(output)) {
      fprintf(stderr, "kvt: the %s '%s' is a folder; name a file to write\n",
              creating ? "patch" : "target", output);
      print_usage_line(stderr, "usage: ", command);
      return exit_usage;
    }
    orva::string replacement = creating   ? unasked_replacement(Operation::create, files[0])
                               : in_place ? unasked_replacement(Operation::apply_in_place, files[1])
                               : set      ? unasked_set_replacement(files[0], files[2])
                                     : unasked_replacement(Operation::apply, files[2], files[1]);
    if (replacement.data[0]) {
      fprintf(stderr, "kvt: %s; -f %s it\n", replacement.data,
              set && is_folder(files[2]) ? "writes into" : "replaces");
      print_usage_line(stderr, "usage: ", command);
      return exit_usage;
    }
  }
  ProgressLine progress(stderr, !quiet && standard_error_is_terminal());
  TerminalSink sink(progress);
  if (!strcmp(command.name, "check")) return exit_status(check_patch(sink, files[0], files[1]));
  if (creating) return exit_status(create_patch(sink, files[0], files[1], files[2]));
  if (applying && set)
    return exit_status(apply_patch_set(sink, files[0], files[1], target, bypass));
  if (applying) return exit_status(apply_patch(sink, files[0], files[1], files[2], bypass));
  if (in_place) return exit_status(apply_patch_in_place(sink, files[0], files[1]));
  return set ? show_set_info(files[0]) : show_info(files[0]);
}
