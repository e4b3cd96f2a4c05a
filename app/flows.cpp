// The create, apply and apply-in-place flows and every line they log.
#include "app/flows.h"
#include "app/staged_output.h"

#include "engine/file_io.h"
#include "engine/file_system.h"
#include "engine/filemap.h"
#include "engine/stream_apply.h"
#include "foundation/orva.h"

#include <cstdio>
#include <cstring>

namespace {

const char cannot_read[] = "Failed! File cannot be read.";
const char patch_unwritable[] = "Failed! Patch file could not be opened for writing.";
const char output_unwritten[] = "Failed! Output file could not be written.";

// Writes the whole buffer to path, replacing its content. The writes go in
// bounded pieces: some system libraries fail a single write of 2 GiB or more.
bool write_file(const char *path, const uint8 *data, uint32 size) {
  FILE *out = fopen(path, "wb");
  if (!out) return false;
  const uint32 piece = 16u << 20;
  bool written = true;
  for (uint64 done = 0; written && done < size; done += piece) {
    size_t length = size_t(size - done < piece ? size - done : piece);
    written = fwrite(data + done, 1, length, out) == length;
  }
  // The last block's failure shows only in fflush: fclose of some system
  // libraries drops it.
  if (written) written = fflush(out) == 0;
  // A device such as /dev/full is never removed, only files this flow made.
  bool regular = is_regular_file(out);
  written = fclose(out) == 0 && written;
  if (!written && regular) remove(path);
  return written;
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

// Opens an input; when it cannot, the failure line and the line that says why.
bool open_input(FlowSink &sink, InputFile &file, const char *path) {
  if (file.open(path)) return true;
  sink.log_line(cannot_read);
  sink.log_line(open_fault_text(file.last_fault()));
  return false;
}

// An input ended before its end as the system first gave it.
void log_input_changed(FlowSink &sink) {
  sink.log_line(cannot_read);
  sink.log_line("The file became shorter while it was read: another program changed it.");
}

// A file replaced by moving a new file over its name: its other names (hard
// links) still lead to the old file. The move is what keeps the file whole
// when the run is cut short, so the user is told instead of the file being
// rewritten where it lies.
void note_other_names(FlowSink &sink, const char *path) {
  if (has_other_names(path))
    sink.log_line("The file has other names (hard links); they keep the old content.");
}

ProgressFunction progress_to(FlowSink &sink) {
  return [&sink](uint64 done, uint64 total) { sink.progress(done, total); };
}

FlowOutcome run_create(FlowSink &sink, const char *patch_path, const char *original_path,
                       const char *modified_path) {
  sink.begin("KVT : Create patch");
  log_path(sink, "Creating patch file '", patch_path, "' ...");
  InputFile original, modified;
  log_path(sink, "Reading file '", original_path, "' ...");
  if (!open_input(sink, original, original_path)) return FlowOutcome::failure;
  log_path(sink, "Reading file '", modified_path, "' ...");
  if (!open_input(sink, modified, modified_path)) return FlowOutcome::failure;
  log_estimate(sink, "Patch creation",
               original.size() > modified.size() ? original.size() : modified.size());

  if (same_file(patch_path, original_path) || same_file(patch_path, modified_path)) {
    sink.log_line(patch_unwritable);
    return FlowOutcome::failure;
  }
  // The patch appears under its name only when whole.
  StagedOutput staged;
  PatchResult result = PatchResult::patch_unwritable;
  bool read_failed = false;
  if (staged.reserve(patch_path)) {
    PatchEngine engine;
    result = engine.create(staged.path(), original, modified, progress_to(sink), &read_failed);
    if (result == PatchResult::ok && !staged.writes_directly()) note_other_names(sink, patch_path);
    if (result == PatchResult::ok && !staged.commit()) result = PatchResult::patch_unwritable;
  }
  if (read_failed) {
    log_input_changed(sink);
    return FlowOutcome::failure;
  }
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

// A size in bytes with its value in GiB, for the lines about disk space.
orva::string bytes_text(uint64 bytes) {
  char text[64];
  snprintf(text, sizeof text, "%llu bytes (%.1f GiB)", static_cast<unsigned long long>(bytes),
           double(bytes) / double(1ull << 30));
  return orva::string(text);
}

// True when the output fits in the free space of its folder's file system;
// otherwise the failure line and one line with the space needed and free.
bool output_fits(FlowSink &sink, const char *path, uint64 size) {
  uint64 free_bytes;
  if (!free_space_for(path, &free_bytes) || size <= free_bytes) return true;
  sink.log_line(output_unwritten);
  orva::string line("The output needs ");
  sink.log_line(line.append(bytes_text(size))
                    .append(", but the disk has only ")
                    .append(bytes_text(free_bytes))
                    .append(" free."));
  return false;
}

// What the engine made of an apply, whichever way it ran.
struct Applied {
  PatchResult result;
  bool patch_checksum_held;
  bool input_was_a;
};

// The apply of a patch whose positions go back: only the engine's in-memory
// apply builds such an output, so both files are mapped and the output is
// made whole in memory; where it does not fit, the output is invalid.
Applied apply_in_memory(const char *patch_path, const char *source_path, const char *output_path,
                        bool *written) {
  filemap patch, source;
  *written = false;
  if (!patch.open(patch_path, filemap::mode_read) || !source.open(source_path, filemap::mode_read))
    return {PatchResult::output_invalid, true, true};
  PatchEngine engine;
  uint8 *buffer = nullptr;
  uint32 buffer_size = 0;
  PatchResult result =
      engine.apply(patch.data(), patch.size(), source.data(), source.size(), &buffer, &buffer_size);
  if (buffer) *written = write_file(output_path, buffer, buffer_size);
  delete[] buffer;
  return {result, patch_checksum_holds(patch.data(), patch.size()), engine.input_was_a};
}

// The apply flow up to its verdict; the in-place flow carries on after it.
// The output goes to a temporary file of its own and is moved over the
// target when the verdict says so; the in-place flow names the temporary
// file itself (`replaced` is then the file it is to replace) and moves it
// after the verdict.
FlowOutcome run_apply(FlowSink &sink, const char *patch_path, const char *source_path,
                      const char *target_path, bool bypass, StagedOutput &output,
                      const char *replaced) {
  sink.begin("KVT : Apply patch");
  if (strcmp(source_path, target_path) == 0) {
    log_path(sink, "Error! File '", source_path, "' used for both source and target files!");
    sink.log_line("Both filenames must be unique. If you wish to patch the source file directly,");
    sink.log_line("please use 'Apply patch to an existing file' instead.");
    return FlowOutcome::failure;
  }
  InputFile patch, source;
  log_path(sink, "Applying patch file '", patch_path, "' ...");
  if (!open_input(sink, patch, patch_path)) return FlowOutcome::failure;
  log_path(sink, "Reading file '", source_path, "' ...");
  if (!open_input(sink, source, source_path)) return FlowOutcome::failure;
  log_path(sink, "Target file is '", target_path, "' ...");
  StreamApply stream;
  PatchResult begun = stream.begin(patch, source);
  // The operation goes through the larger of its input and its output.
  uint64 output_size = begun == PatchResult::ok ? stream.output_size() : 0;
  log_estimate(sink, "Patch application",
               source.size() > output_size ? source.size() : output_size);
  if (begun != PatchResult::ok) {
    sink.log_line(apply_verdict(begun, bypass).line);
    return FlowOutcome::failure;
  }
  if (same_file(target_path, source_path) || same_file(target_path, patch_path)) {
    sink.log_line(output_unwritten);
    return FlowOutcome::failure;
  }
  // The space is that of the folder the output is written in: a device
  // takes what it is sent, whatever the disk that holds its name. The
  // temporary file of an in-place apply is taken only once the output fits.
  if (replaced) {
    if (!output_fits(sink, target_path, output_size)) return FlowOutcome::failure;
    output.adopt(target_path, replaced);
  } else {
    if (!output.reserve(target_path)) {
      sink.log_line(output_unwritten);
      return FlowOutcome::failure;
    }
    if (!output.writes_directly() && !output_fits(sink, output.path(), output_size))
      return FlowOutcome::failure;
  }

  OutputFile out;
  bool written = out.open(output.path());
  Applied applied{PatchResult::output_invalid, true, true};
  if (written) {
    applied.result = stream.run(out, progress_to(sink));
    applied.patch_checksum_held = stream.patch_checksum_held();
    applied.input_was_a = stream.input_was_a();
    written = out.close();
  }
  if (stream.read_failed()) {
    log_input_changed(sink);
    return FlowOutcome::failure;
  }
  if (stream.needs_memory()) {
    patch.close();
    source.close();
    applied = apply_in_memory(patch_path, source_path, output.path(), &written);
  } else if (!written) {
    // The disk filled up or went away: whatever the verdict, no output.
    sink.log_line(output_unwritten);
    return FlowOutcome::failure;
  }
  Verdict verdict = apply_verdict(applied.result, bypass);
  // The checksum verdicts come before the patch's own in the engine's order;
  // a damaged patch is never written out, bypass or not.
  if ((applied.result == PatchResult::input_crc32_invalid ||
       applied.result == PatchResult::output_crc32_invalid) &&
      !applied.patch_checksum_held)
    verdict = apply_verdict(PatchResult::patch_crc32_invalid, bypass);
  if (verdict.outcome != FlowOutcome::failure) {
    if (written && !replaced) note_other_names(sink, target_path);
    if (written && (replaced || output.commit()))
      sink.applied(applied.input_was_a);
    else
      verdict = {output_unwritten, FlowOutcome::failure};
  }
  if (verdict.line)
    sink.log_line(verdict.line);
  else
    log_unknown_error(sink, applied.result);
  return verdict.outcome;
}

FlowOutcome run_apply_in_place(FlowSink &sink, const char *patch_path, const char *target_path) {
  // The file that is replaced in the end: through a symbolic link, the file
  // it names, so that the link stays. Built whole, however long the name: a
  // name cut short could be another file.
  orva::string replaced = final_path(target_path).c_str();
  orva::string temporary_path(replaced);
  temporary_path.append(".ktm");
  sink.log_line("To directly patch source file, a temporary file is being made.");
  sink.log_line("Upon successful patching, the target file will be replaced with this.");
  sink.log_line("");
  StagedOutput output;
  FlowOutcome applied =
      run_apply(sink, patch_path, target_path, temporary_path, false, output, replaced);
  sink.finish();
  if (applied != FlowOutcome::success) return FlowOutcome::failure;

  sink.log_line("");
  sink.log_line("Replacing output file with temporary file ...");
  note_other_names(sink, replaced);
  // The temporary file replaces the target in one step, so that the target is
  // at every moment either its old or its new content.
  if (!output.commit()) {
    sink.log_line("Failed! Target file could not be replaced.");
    return FlowOutcome::failure;
  }
  sink.log_line("Success!");
  return FlowOutcome::success;
}

} // namespace

const char *open_fault_text(filemap::fault fault) {
  switch (fault) {
  case filemap::fault::missing: return "There is no file of that name.";
  case filemap::fault::folder: return "That is the name of a folder, not of a file.";
  case filemap::fault::denied: return "Permission to read the file is denied.";
  case filemap::fault::in_use:
    return "Another program holds the file open and keeps it from being read.";
  case filemap::fault::not_regular:
    return "That is a device or another special file, not a regular file.";
  case filemap::fault::too_large:
    return "The file is 4 GiB or larger; kvt reads patches of less than 4 GiB.";
  case filemap::fault::address_space:
    if (sizeof(void *) == 4)
      return "The file is too large for the memory of this 32-bit program; the 64-bit "
             "program (veltro64.exe or kvt64.exe) can read it.";
    return "The file is too large for the memory this program can have.";
  default: return "The system refused to read the file.";
  }
}

orva::string unasked_replacement(Operation operation, const char *output, const char *source) {
  orva::string replacement;
  const char *role = operation == Operation::create ? "the patch '" : "the target '";
  const char *state = nullptr;
  if (operation == Operation::apply_in_place) {
    if (is_read_only(output)) state = "' is read-only";
  } else if (!(source && strcmp(source, output) == 0) && name_exists(output)) {
    state = "' exists already";
  }
  if (state) replacement.append(role).append(output).append(state);
  return replacement;
}

orva::string replacement_question(const char *replacement) {
  orva::string question(replacement);
  if (question.data[0] >= 'a' && question.data[0] <= 'z') question.data[0] -= 'a' - 'A';
  return question.append(". Replace it?");
}

Estimate estimate_time(uint64 size) {
  uint32 total = static_cast<uint32>((size + estimate_rate / 2) / estimate_rate);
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
  StagedOutput output;
  FlowOutcome outcome =
      run_apply(sink, patch_path, source_path, target_path, bypass, output, nullptr);
  sink.finish();
  return outcome;
}

FlowOutcome apply_patch_in_place(FlowSink &sink, const char *patch_path, const char *target_path) {
  return run_apply_in_place(sink, patch_path, target_path);
}
