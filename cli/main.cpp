// kvt: makes, applies and inspects KVT patches from a terminal, through the
// same flows and with the same log lines as the status window.
#include "app/flows.h"
#include "cli/patch_info.h"
#include "engine/filemap.h"

#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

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

// Prints each line of a flow as the status window would show it, and keeps
// which way an applied patch went for the line kvt adds after the flow's own.
class TerminalSink : public FlowSink {
public:
  void begin(const char *) override {}
  void log_line(const char *text) override {
    fputs(text, stdout);
    fputc('\n', stdout);
  }
  void finish() override { fflush(stdout); }
  bool has_window() const override { return false; }
  void applied(bool source_was_original) override {
    was_applied = true;
    from_original = source_was_original;
  }

  bool was_applied = false;
  bool from_original = false;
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
    return exit_failure;
  }
  PatchInfo info = read_patch_info(patch.data(), patch.size());
  if (!info.is_patch) {
    printf("'%s' is not a KVT patch (%s).\n", patch_path, info.fault);
    return exit_failure;
  }
  printf("Patch file:       %s, %lu bytes\n", patch_path, static_cast<unsigned long>(patch.size()));
  if (info.has_sizes) {
    printf("Size of A:        %lu bytes\n", static_cast<unsigned long>(info.size_a));
    printf("Size of B:        %lu bytes\n", static_cast<unsigned long>(info.size_b));
  }
  bool holds = info.crc_patch == info.crc_patch_computed;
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
    FlowOutcome outcome = create_patch(sink, files[0], files[1], files[2]);
    if (outcome == FlowOutcome::success) report_patch_size(files[0], files[1], files[2]);
    return exit_status(outcome);
  }
  if (!strcmp(command, "apply")) {
    if (count != 3) return usage_error("apply takes PATCH SOURCE TARGET");
    FlowOutcome outcome = apply_patch(sink, files[0], files[1], files[2], bypass);
    report_direction(sink, outcome, false);
    return exit_status(outcome);
  }
  if (!strcmp(command, "apply-in-place")) {
    if (count != 2) return usage_error("apply-in-place takes PATCH TARGET");
    FlowOutcome outcome = apply_patch_in_place(sink, files[0], files[1]);
    report_direction(sink, outcome, true);
    return exit_status(outcome);
  }
  if (!strcmp(command, "info")) {
    if (count != 1) return usage_error("info takes PATCH");
    return show_info(files[0]);
  }
  return usage_error("unknown command");
}
