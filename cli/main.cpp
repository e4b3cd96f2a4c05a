// kvt: makes, applies and inspects KVT patches from a terminal, through the
// same flows and with the same log lines as the status window.
#include "app/flows.h"
#include "cli/patch_info.h"
#include "engine/filemap.h"

#include <cstdio>
#include <cstring>

namespace {

enum ExitStatus { exit_success = 0, exit_failure = 1, exit_usage = 2, exit_warning = 3 };

const char usage[] = "usage: kvt create PATCH ORIGINAL MODIFIED\n"
                     "       kvt apply [--bypass] PATCH SOURCE TARGET\n"
                     "       kvt apply-in-place PATCH TARGET\n"
                     "       kvt info PATCH\n"
                     "       kvt --help | --version\n";

const char help[] =
    "\n"
    "  create          make PATCH from ORIGINAL and MODIFIED\n"
    "  apply           apply PATCH to SOURCE and write the result to TARGET;\n"
    "                  --bypass writes it even when the input or output checksum\n"
    "                  disagrees (not recommended)\n"
    "  apply-in-place  apply PATCH to TARGET itself; TARGET is replaced only when\n"
    "                  the patch applied cleanly\n"
    "  info            show a patch's sizes, checksums and hunks\n"
    "\n"
    "A patch works both ways: applied to either of its two files it yields the other.\n"
    "Exit status: 0 success, 1 failure (nothing written), 2 wrong usage,\n"
    "3 output written although a checksum disagreed (--bypass).\n";

// Prints each line of a flow as the status window would show it.
class TerminalSink : public FlowSink {
public:
  void begin(const char *) override {}
  void log_line(const char *text) override {
    fputs(text, stdout);
    fputc('\n', stdout);
  }
  void finish() override { fflush(stdout); }
};

int exit_status(FlowOutcome outcome) {
  switch (outcome) {
  case FlowOutcome::success: return exit_success;
  case FlowOutcome::warning: return exit_warning;
  default: return exit_failure;
  }
}

int usage_error(const char *problem) {
  fprintf(stderr, "kvt: %s\n%s", problem, usage);
  return exit_usage;
}

int show_info(const char *patch_path) {
  filemap patch;
  if (!patch.open(patch_path, filemap::mode_read)) {
    puts("Failed! File cannot be read.");
    return exit_failure;
  }
  PatchInfo info = read_patch_info(patch.data(), patch.size());
  printf("Patch file:       %s, %lu bytes\n", patch_path, static_cast<unsigned long>(patch.size()));
  if (info.has_sizes) {
    printf("Size of A:        %lu bytes\n", static_cast<unsigned long>(info.size_a));
    printf("Size of B:        %lu bytes\n", static_cast<unsigned long>(info.size_b));
  }
  bool holds = info.has_checksums && info.crc_patch == info.crc_patch_computed;
  if (info.has_checksums) {
    printf("Checksum of A:    %08lX\n", static_cast<unsigned long>(info.crc_a));
    printf("Checksum of B:    %08lX\n", static_cast<unsigned long>(info.crc_b));
    if (holds)
      printf("Patch checksum:   %08lX, holds\n", static_cast<unsigned long>(info.crc_patch));
    else
      printf("Patch checksum:   %08lX, does not hold (computed %08lX)\n",
             static_cast<unsigned long>(info.crc_patch),
             static_cast<unsigned long>(info.crc_patch_computed));
  }
  if (info.fault) {
    printf("Well-formed:      no, %s\n", info.fault);
  } else {
    printf("Well-formed:      yes\n");
    printf("Hunks:            %lu\n", static_cast<unsigned long>(info.hunks));
    printf("Changed bytes:    %llu\n", static_cast<unsigned long long>(info.changed_bytes));
  }
  return !info.fault && holds ? exit_success : exit_failure;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage_error("no command given");
  const char *command = argv[1];
  if (!strcmp(command, "--help") || !strcmp(command, "-h")) {
    fputs(usage, stdout);
    fputs(help, stdout);
    return exit_success;
  }
  if (!strcmp(command, "--version")) {
    puts("kvt 1.0");
    return exit_success;
  }

  // Options come first; "--" ends them, so that a file may be named "--bypass".
  bool bypass = false;
  int first = 2;
  for (; first < argc && !strncmp(argv[first], "--", 2); ++first) {
    if (!strcmp(argv[first], "--")) {
      ++first;
      break;
    }
    if (strcmp(command, "apply") || strcmp(argv[first], "--bypass"))
      return usage_error("unknown option");
    bypass = true;
  }
  char **files = argv + first;
  int count = argc - first;

  TerminalSink sink;
  if (!strcmp(command, "create")) {
    if (count != 3) return usage_error("create takes PATCH ORIGINAL MODIFIED");
    return exit_status(create_patch(sink, files[0], files[1], files[2]));
  }
  if (!strcmp(command, "apply")) {
    if (count != 3) return usage_error("apply takes PATCH SOURCE TARGET");
    return exit_status(apply_patch(sink, files[0], files[1], files[2], bypass));
  }
  if (!strcmp(command, "apply-in-place")) {
    if (count != 2) return usage_error("apply-in-place takes PATCH TARGET");
    return exit_status(apply_patch_in_place(sink, files[0], files[1]));
  }
  if (!strcmp(command, "info")) {
    if (count != 1) return usage_error("info takes PATCH");
    return show_info(files[0]);
  }
  return usage_error("unknown command");
}
