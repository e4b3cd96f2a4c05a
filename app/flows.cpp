// The create, apply and apply-in-place flows and every line they log.
#include "app/flows.h"

#include "engine/filemap.h"
#include "foundation/orva.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

const char cannot_read[] = "Failed! File cannot be read.";
const char patch_unwritable[] = "Failed! Patch file could not be opened for writing.";
const char output_unwritten[] = "Failed! Output file could not be written.";

#ifdef _WIN32
bool flush_to_disk(FILE *stream) {
  return _commit(_fileno(stream)) == 0;
}

bool is_regular_file(FILE *stream) {
  struct _stat info;
  return _fstat(_fileno(stream), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}

// An input is mapped with read sharing only, so Windows itself refuses to open
// it for writing under any name.
bool same_file(const char *, const char *) {
  return false;
}

bool replace_file(const char *from, const char *to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool is_existing_regular_file(const char *path) {
  struct _stat info;
  return _stat(path, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}
#else
bool flush_to_disk(FILE *stream) {
  return fsync(fileno(stream)) == 0;
}

bool is_regular_file(FILE *stream) {
  struct stat info;
  return fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode);
}

// True when both paths name one existing file. A mapping does not keep a file
// from being opened for writing here, and emptying an input under another name
// would lose it while the flow still reads it.
bool same_file(const char *path, const char *other) {
  struct stat a, b;
  return stat(path, &a) == 0 && stat(other, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// The new content takes the target's permissions (an executable stays one).
bool replace_file(const char *from, const char *to) {
  struct stat target;
  if (stat(to, &target) == 0) chmod(from, target.st_mode & 0777);
  return rename(from, to) == 0;
}

// A link is not one: writing goes through it, and replacing it would not.
bool is_existing_regular_file(const char *path) {
  struct stat info;
  return lstat(path, &info) == 0 && S_ISREG(info.st_mode);
}
#endif

// Writes the whole buffer to path, replacing any file of that name; durable
// also flushes it to disk. A file that could not be written in full is removed.
bool write_file(const char *path, const uint8 *data, uint32 size, bool durable) {
  FILE *out = fopen(path, "wb");
  if (!out) return false;
  bool written = fwrite(data, 1, size, out) == size;
  // The last block's failure shows only in fflush: fclose of some system
  // libraries drops it.
  if (written) written = fflush(out) == 0 && (!durable || flush_to_disk(out));
  // A device such as /dev/full is never removed, only files this flow made.
  bool regular = is_regular_file(out);
  written = fclose(out) == 0 && written;
  if (!written && regular) remove(path);
  return written;
}

bool exists(const char *path) {
  struct stat info;
  return stat(path, &info) == 0;
}

// Where an output is first written. An existing file of the output's name
// keeps its content until the new content is whole (a full disk must not cost
// it), so the output then goes to "<path>.ktm" and replaces it afterwards;
// unless a file of that name exists already, which is somebody's and is never
// overwritten here.
orva::string staging_path(const char *path) {
  orva::string staged(path);
  if (!is_existing_regular_file(path)) return staged;
  staged.append(".ktm");
  if (exists(staged)) staged = path;
  return staged;
}

// Moves a staged output to its own name; false, with the staged file removed,
// when it cannot be moved there.
bool put_in_place(const char *staged, const char *path) {
  if (strcmp(staged, path) == 0) return true;
  if (replace_file(staged, path)) return true;
  remove(staged);
  return false;
}

// The in-place flow writes its own temporary file and needs no staging.
bool write_output(const char *path, const uint8 *data, uint32 size, bool in_place) {
  if (in_place) return write_file(path, data, size, true);
  orva::string staged = staging_path(path);
  return write_file(staged, data, size, strcmp(staged, path) != 0) && put_in_place(staged, path);
}

void log_path(FlowSink &sink, const char *before, const char *path, const char *after) {
  orva::string line;
  sink.log_line(line.append(before).append(path).append(after));
}

void log_unknown_error(FlowSink &sink, PatchResult result) {
  orva::string line;
  sink.log_line(line.append("Failed! Unknown error (code = ")
                    .append(static_cast<int32_t>(result))
                    .append(")"));
}

void log_estimate(FlowSink &sink, const char *operation, uint64 size) {
  Estimate estimate = estimate_time(size);
  orva::string line;
  sink.log_line(line.append(operation)
                    .append(" will take approximately ")
                    .append(static_cast<int32_t>(estimate.minutes))
                    .append(" minute(s), ")
                    .append(static_cast<int32_t>(estimate.seconds))
                    .append(" second(s)."));
  if (sink.has_window())
    sink.log_line("Please be patient ... UI will not be responsive during this time.");
  sink.log_line("");
}

bool map_file(FlowSink &sink, filemap &file, const char *path) {
  if (file.open(path, filemap::mode_read)) return true;
  sink.log_line(cannot_read);
  return false;
}

FlowOutcome run_create(FlowSink &sink, const char *patch_path, const char *original_path,
                       const char *modified_path) {
  sink.begin("KVT : Create patch");
  log_path(sink, "Creating patch file '", patch_path, "' ...");
  filemap original, modified;
  log_path(sink, "Reading file '", original_path, "' ...");
  if (!map_file(sink, original, original_path)) return FlowOutcome::failure;
  log_path(sink, "Reading file '", modified_path, "' ...");
  if (!map_file(sink, modified, modified_path)) return FlowOutcome::failure;
  log_estimate(sink, "Patch creation",
               original.size() > modified.size() ? original.size() : modified.size());

  if (same_file(patch_path, original_path) || same_file(patch_path, modified_path)) {
    sink.log_line(patch_unwritable);
    return FlowOutcome::failure;
  }
  PatchEngine engine;
  orva::string staged = staging_path(patch_path);
  PatchResult result =
      engine.create(staged, original.data(), original.size(), modified.data(), modified.size());
  if (result == PatchResult::ok && !put_in_place(staged, patch_path))
    result = PatchResult::patch_unwritable;
  switch (result) {
  case PatchResult::ok: sink.log_line("Patch created successfully."); return FlowOutcome::success;
  case PatchResult::patch_unwritable: sink.log_line(patch_unwritable); break;
  default: log_unknown_error(sink, result);
  }
  return FlowOutcome::failure;
}

// What the apply flow does with an engine result: the line it logs (null for
// an unknown code), whether it writes the output, and how the operation ends.
struct Verdict {
  const char *line;
  FlowOutcome outcome;
};

Verdict apply_verdict(PatchResult result, bool bypass) {
  switch (result) {
  case PatchResult::ok: return {"Patch applied successfully.", FlowOutcome::success};
  case PatchResult::input_crc32_invalid:
    if (bypass)
      return {"Warning! Input checksum is invalid, output file may be corrupt.",
              FlowOutcome::warning};
    return {"Failed! Input checksum is invalid.", FlowOutcome::failure};
  case PatchResult::output_crc32_invalid:
    if (bypass)
      return {"Warning! Output checksum is invalid, output file may be corrupt.",
              FlowOutcome::warning};
    return {"Failed! Output checksum is invalid.", FlowOutcome::failure};
  case PatchResult::patch_crc32_invalid:
    return {"Failed! Patch checksum is invalid.", FlowOutcome::failure};
  case PatchResult::patch_unreadable:
    return {"Failed! Patch file could not be opened for reading.", FlowOutcome::failure};
  case PatchResult::patch_invalid: return {"Failed! Patch file is invalid.", FlowOutcome::failure};
  case PatchResult::input_invalid: return {"Failed! Input file is invalid.", FlowOutcome::failure};
  case PatchResult::output_invalid:
    return {"Failed! Output file is invalid.", FlowOutcome::failure};
  default: return {nullptr, FlowOutcome::failure};
  }
}

// The apply flow up to its verdict; the in-place flow carries on after it.
FlowOutcome run_apply(FlowSink &sink, const char *patch_path, const char *source_path,
                      const char *target_path, bool bypass, bool durable) {
  sink.begin("KVT : Apply patch");
  if (strcmp(source_path, target_path) == 0) {
    log_path(sink, "Error! File '", source_path, "' used for both source and target files!");
    sink.log_line("Both filenames must be unique. If you wish to patch the source file directly,");
    sink.log_line("please use 'Apply patch to an existing file' instead.");
    return FlowOutcome::failure;
  }
  filemap patch, source;
  log_path(sink, "Applying patch file '", patch_path, "' ...");
  if (!map_file(sink, patch, patch_path)) return FlowOutcome::failure;
  log_path(sink, "Reading file '", source_path, "' ...");
  if (!map_file(sink, source, source_path)) return FlowOutcome::failure;
  log_path(sink, "Target file is '", target_path, "' ...");
  log_estimate(sink, "Patch application", source.size());

  PatchEngine engine;
  uint8 *output = nullptr;
  uint32 output_size = 0;
  PatchResult result =
      engine.apply(patch.data(), patch.size(), source.data(), source.size(), &output, &output_size);
  Verdict verdict = apply_verdict(result, bypass);
  // The checksum verdicts come before the patch's own in the engine's order;
  // a damaged patch is never written out, bypass or not.
  if ((result == PatchResult::input_crc32_invalid || result == PatchResult::output_crc32_invalid) &&
      !patch_checksum_holds(patch.data(), patch.size()))
    verdict = apply_verdict(PatchResult::patch_crc32_invalid, bypass);
  if (verdict.outcome != FlowOutcome::failure &&
      (same_file(target_path, source_path) || same_file(target_path, patch_path) ||
       !write_output(target_path, output, output_size, durable))) {
    verdict = {output_unwritten, FlowOutcome::failure};
  }
  if (verdict.outcome != FlowOutcome::failure) sink.applied(engine.input_was_a);
  patch.close();
  source.close();
  delete[] output;

  if (verdict.line)
    sink.log_line(verdict.line);
  else
    log_unknown_error(sink, result);
  return verdict.outcome;
}

FlowOutcome run_apply_in_place(FlowSink &sink, const char *patch_path, const char *target_path) {
  // Built whole, however long the target's name: a name cut short could be another file.
  orva::string temporary_path(target_path);
  temporary_path.append(".ktm");
  sink.log_line("To directly patch source file, a temporary file is being made.");
  sink.log_line("Upon successful patching, the target file will be replaced with this.");
  sink.log_line("");
  FlowOutcome applied = run_apply(sink, patch_path, target_path, temporary_path, false, true);
  sink.finish();
  if (applied != FlowOutcome::success) return FlowOutcome::failure;

  sink.log_line("");
  sink.log_line("Replacing output file with temporary file ...");
  // The temporary file replaces the target in one step, so that the target is
  // at every moment either its old or its new content.
  if (!replace_file(temporary_path, target_path)) {
    remove(temporary_path);
    sink.log_line("Failed! Target file could not be replaced.");
    return FlowOutcome::failure;
  }
  sink.log_line("Success!");
  return FlowOutcome::success;
}

} // namespace

Estimate estimate_time(uint64 size) {
  uint32 total = static_cast<uint32>((uint64(size) + 524288) / 1048576);
  return {total / 60, total % 60};
}

FlowOutcome create_patch(FlowSink &sink, const char *patch_path, const char *original_path,
                         const char *modified_path) {
  FlowOutcome outcome = run_create(sink, patch_path, original_path, modified_path);
  sink.finish();
  return outcome;
}

FlowOutcome apply_patch(FlowSink &sink, const char *patch_path, const char *source_path,
                        const char *target_path, bool bypass) {
  FlowOutcome outcome = run_apply(sink, patch_path, source_path, target_path, bypass, false);
  sink.finish();
  return outcome;
}

FlowOutcome apply_patch_in_place(FlowSink &sink, const char *patch_path, const char *target_path) {
  return run_apply_in_place(sink, patch_path, target_path);
}
