// The create, apply and apply-in-place flows and every line they log.
#include "flows/flows.h"
#include "flows/flow_lines.h"
#include "flows/staged_output.h"
#include "flows/texts.h"

#include "engine/stream_apply.h"
#include "foundation/orva.h"
#include "system/file_io.h"
#include "system/file_system.h"
#include "system/filemap.h"
#include "system/shared_extents.h"

#include <cstdio>
#include <cstring>

namespace {

using flow_text::cannot_read;
const char patch_unwritable[] = "Failed! Patch file could not be opened for writing.";
const char output_unwritten[] = "Failed! Output file could not be written.";
const char target_unreplaced[] = "Failed! Target file could not be replaced.";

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

} // namespace

std::string filled(const char *text, std::initializer_list<std::string> values) {
  std::string line;
  auto value = values.begin();
  for (const char *p = text; *p; ++p) {
    if (p[0] == '%' && p[1] == 's' && value != values.end()) {
      line += *value++;
      ++p;
    } else {
      line += *p;
    }
  }
  return line;
}

void log_filled(FlowSink &sink, const char *text, std::initializer_list<std::string> values) {
  sink.log_line(filled(text, values).c_str());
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

namespace {

// Opens an input; when it cannot, the failure line and the line that says why.
bool open_input(FlowSink &sink, InputFile &file, const char *path) {
  if (file.open(path)) return true;
  sink.log_line(cannot_read);
  sink.log_line(open_fault_text(file.last_fault()));
  return false;
}

// A failure line and the line that says why the system refused the write.
void log_write_failure(FlowSink &sink, const char *failure, write_fault fault) {
  sink.log_line(failure);
  sink.log_line(write_fault_text(fault));
}

// An input ended before its end as the system first gave it.
void log_input_changed(FlowSink &sink) {
  sink.log_line(cannot_read);
  sink.log_line(flow_text::input_changed);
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

// A count with its thousands grouped: "1,265,648".
orva::string grouped(uint64 value) {
  char digits[24], text[32];
  int count = snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
  int length = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && (count - i) % 3 == 0) text[length++] = ',';
    text[length++] = digits[i];
  }
  text[length] = 0;
  return orva::string(text);
}

// The patch's size and its share of the larger file. When most of the patch
// lies in a stretch at the end whose bytes differ nearly throughout, as after
// data inserted or removed, the note says where that stretch begins; when the
// patch is not smaller than a modified file of any bytes, that file is better sent.
void log_patch_size(FlowSink &sink, const PatchEngine &engine, uint64 original_size,
                    uint64 modified_size) {
  const uint64 patch = engine.patch_size;
  const uint64 larger = original_size > modified_size ? original_size : modified_size;
  const uint64 shorter = original_size < modified_size ? original_size : modified_size;
  orva::string line("Patch size: ");
  line.append(size_text(patch));
  if (larger == 0) {
    line.append("; both files are empty.");
  } else {
    // The share may pass 100 %: a patch carries a little more than its hunks.
    uint64 tenths = uint64(double(patch) * 1000 / double(larger) + 0.5);
    char text[64];
    if (tenths == 0)
      snprintf(text, sizeof text, ", less than 0.1 %% of the larger file.");
    else
      snprintf(text, sizeof text, ", %llu.%llu %% of the larger file.",
               static_cast<unsigned long long>(tenths / 10),
               static_cast<unsigned long long>(tenths % 10));
    line.append(text);
  }
  sink.log_line(line);
  // Measured on pairs of programs and texts, the stretch after an insertion
  // or removal holds more than four fifths of the patch, and the patch of one
  // in the last tenth of a file is 7 % of it or more; scattered changes in
  // place leave no such stretch or one that holds almost nothing of the
  // patch. Below a twentieth of the larger file a patch is small anyway.
  const DifferingTail &tail = engine.differing_tail;
  if (tail.found(shorter) && tail.in_hunks() >= patch / 2 && patch >= larger / 20) {
    orva::string note("Note: most bytes differ from byte ");
    sink.log_line(
        note.append(grouped(tail.start)).append(" on, as after inserting or removing data there:"));
    sink.log_line(
        "that shifts everything after it, and a KVT patch records changes in place only.");
  }
  if (modified_size > 0 && patch >= modified_size)
    sink.log_line(
        "The patch is not smaller than the modified file: send the modified file itself instead.");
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
    sink.log_line("The patch file names one of the inputs (the original or the modified file): "
                  "choose another name.");
    return FlowOutcome::failure;
  }
  // The patch appears under its name only when whole.
  StagedOutput staged;
  PatchEngine engine;
  Outcome created{PatchResult::patch_unwritable, {FileTrouble::Kind::patch_unwritten}};
  if (!staged.reserve(patch_path)) {
    created.trouble.cause = staged.fault();
  } else {
    created = engine.create(staged.path(), original, modified, progress_to(sink));
    bool made = created.result == PatchResult::ok;
    if (made && !staged.writes_directly()) note_other_names(sink, patch_path);
    if (made && !staged.commit())
      created = {PatchResult::patch_unwritable,
                 {FileTrouble::Kind::patch_unwritten, staged.fault()}};
  }
  if (created.trouble.kind == FileTrouble::Kind::input_unreadable) {
    log_input_changed(sink);
    return FlowOutcome::failure;
  }
  const PatchResult result = created.result;
  switch (result) {
  case PatchResult::ok:
    sink.log_line("Patch created successfully.");
    log_patch_size(sink, engine, original.size(), modified.size());
    return FlowOutcome::success;
  case PatchResult::patch_unwritable:
    log_write_failure(sink, patch_unwritable, created.trouble.cause);
    break;
  default: log_unknown_error(sink, result);
  }
  return FlowOutcome::failure;
}

} // namespace

// What the apply flow does with an engine result: the line it logs (null for
// an unknown code), whether it writes the output, and how the operation ends.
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
    return {flow_text::patch_checksum_invalid, FlowOutcome::failure};
  case PatchResult::patch_unreadable:
    return {"Failed! Patch file could not be opened for reading.", FlowOutcome::failure};
  case PatchResult::patch_invalid: return {"Failed! Patch file is invalid.", FlowOutcome::failure};
  case PatchResult::input_invalid: return {"Failed! Input file is invalid.", FlowOutcome::failure};
  case PatchResult::output_invalid:
    return {"Failed! Output file is invalid.", FlowOutcome::failure};
  default: return {nullptr, FlowOutcome::failure};
  }
}

namespace {

// True when the output fits in the free space of its folder's file system;
// otherwise the failure line and one line with the space needed and free.
// A file system that frees a removed file's blocks a moment later (XFS)
// counts them as used until then: a count that falls short is taken again
// once the file system has settled.
bool output_fits(FlowSink &sink, const char *path, uint64 size) {
  uint64 free_bytes;
  if (!free_space_for(path, &free_bytes) || size <= free_bytes) return true;
  if (!free_space_for(path, &free_bytes, true) || size <= free_bytes) return true;
  sink.log_line(output_unwritten);
  orva::string line("The output needs ");
  sink.log_line(line.append(size_text(size))
                    .append(", but the disk has only ")
                    .append(unit_size_text(free_bytes))
                    .append(" free."));
  return false;
}

// The apply flow up to its verdict and the line that says which way the
// patch went; the in-place flow carries on after the verdict. The output goes
// to a temporary file of its own and is moved over the target when the
// verdict says so; the in-place flow names the temporary file itself
// (`replaced` is then the file it is to replace), moves it after the verdict
// and then says which way the patch went, from *target_was_original.
FlowOutcome run_apply(FlowSink &sink, const char *patch_path, const char *source_path,
                      const char *target_path, bool bypass, StagedOutput &output,
                      const char *replaced, bool *target_was_original) noexcept {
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
    sink.log_line(
        "The output file names one of the inputs (the source or the patch): choose another name.");
    return FlowOutcome::failure;
  }
  // The space is that of the folder the output is written in: a device
  // takes what it is sent, whatever the disk that holds its name. An output
  // that starts as a clone of the source needs room only for the blocks
  // that change, so the space is checked only for an output written whole.
  if (replaced) {
    if (!output.adopt(target_path, replaced)) {
      if (!output.found_other_file()) {
        log_write_failure(sink, output_unwritten, output.fault());
      } else {
        sink.log_line(output_unwritten);
        log_path(sink, "The name of the temporary file, '", target_path,
                 "', is taken by a file this run did not make, which it leaves as it is: move "
                 "or delete that file, then try again.");
      }
      return FlowOutcome::failure;
    }
  } else {
    if (!output.reserve(target_path)) {
      log_write_failure(sink, output_unwritten, output.fault());
      return FlowOutcome::failure;
    }
  }

  // Where the file system shares extents, the output starts as a clone of
  // the source and only the changed blocks are written; where a clone
  // cannot be made or fails on the way (the disk fills), the output is
  // written whole, as anywhere else. The system's copy inside itself is not
  // taken: it writes every byte as the output's writing does.
  ApplyOutcome applied;
  bool written = false;
  write_fault fault = write_fault::none;
  if (!output.writes_directly() || CloneOutput::takes_direct_outputs()) {
    CloneOutput clone;
    if (clone.open(output.path(), source.native_handle(), false) == Sharing::cloned) {
      applied = stream.run(clone, progress_to(sink));
      written = clone.close() && applied.trouble.kind != FileTrouble::Kind::output_unwritten;
    }
  }
  if (!written && applied.trouble.kind != FileTrouble::Kind::patch_unreadable &&
      applied.trouble.kind != FileTrouble::Kind::input_unreadable) {
    // Opened first: a clone that failed on the way gives its blocks back.
    OutputFile out;
    written = out.open(output.path());
    if (written && !output.writes_directly() && !output_fits(sink, output.path(), output_size))
      return FlowOutcome::failure;
    applied = ApplyOutcome();
    applied.result = PatchResult::output_invalid;
    if (written) {
      applied = stream.run(out, progress_to(sink));
      written = out.close();
    }
    // The output's last fault covers its closing too, which is this flow's.
    fault = out.last_fault();
  }
  if (applied.trouble.kind == FileTrouble::Kind::patch_unreadable ||
      applied.trouble.kind == FileTrouble::Kind::input_unreadable) {
    log_input_changed(sink);
    return FlowOutcome::failure;
  }
  if (!written) {
    // The disk filled up or went away: whatever the verdict, no output.
    log_write_failure(sink, output_unwritten, fault);
    return FlowOutcome::failure;
  }
  Verdict verdict = apply_verdict(applied.result, bypass);
  // The checksum verdicts come before the patch's own in the engine's order;
  // a damaged patch is never written out, bypass or not.
  if ((applied.result == PatchResult::input_crc32_invalid ||
       applied.result == PatchResult::output_crc32_invalid) &&
      !applied.patch_checksum_held)
    verdict = apply_verdict(PatchResult::patch_crc32_invalid, bypass);
  // In place, the temporary file is on the disk before the verdict is logged,
  // and from then on an interrupt waits for the move: the lines that follow
  // never announce a replacement that does not happen.
  if (verdict.outcome != FlowOutcome::failure) {
    if (written && !replaced) note_other_names(sink, target_path);
    if (!(written && (replaced ? output.flush_and_hold() : output.commit()))) {
      log_write_failure(sink, output_unwritten, written ? output.fault() : fault);
      return FlowOutcome::failure;
    }
  }
  if (verdict.line)
    sink.log_line(verdict.line);
  else
    log_unknown_error(sink, applied.result);
  // Which way the patch went. A bypassed checksum leaves the direction a
  // guess from the sizes and checksums, and the line says so.
  if (replaced)
    *target_was_original = applied.input_was_a;
  else if (verdict.outcome == FlowOutcome::success)
    sink.log_line(applied.input_was_a
                      ? "The source was the original: the result is the modified file."
                      : "The source was the modified file: the result is the original.");
  else if (verdict.outcome == FlowOutcome::warning)
    sink.log_line(
        applied.input_was_a
            ? "The source was taken for the original: the result stands for the modified file."
            : "The source was taken for the modified file: the result stands for the original.");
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
  bool target_was_original = false;
  FlowOutcome applied = run_apply(sink, patch_path, target_path, temporary_path, false, output,
                                  replaced, &target_was_original);
  sink.finish();
  if (applied != FlowOutcome::success) return FlowOutcome::failure;

  sink.log_line("");
  sink.log_line("Replacing output file with temporary file ...");
  note_other_names(sink, replaced);
  // The temporary file replaces the target in one step, so that the target is
  // at every moment either its old or its new content. Interrupts are held
  // until `output` goes: one that comes now ends the run after "Success!".
  if (!output.commit()) {
    log_write_failure(sink, target_unreplaced, output.fault());
    return FlowOutcome::failure;
  }
  sink.log_line("Success!");
  sink.log_line(target_was_original ? "The target was the original: it is now the modified file."
                                    : "The target was the modified file: it is now the original.");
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

const char *write_fault_text(write_fault fault) {
  switch (fault) {
  case write_fault::no_folder: return "The folder to write in does not exist.";
  case write_fault::folder_denied: return "Permission to write in the folder is denied.";
  case write_fault::read_only: return "The file is read-only: permission to write it is denied.";
  case write_fault::in_use:
    return "Another program holds the file open and keeps it from being written.";
  case write_fault::disk_full: return "The disk is full, or the disk quota is used up.";
  case write_fault::read_only_disk: return "The disk is read-only.";
  case write_fault::too_large: return "The file is larger than the disk's file system allows.";
  case write_fault::folder: return "That is the name of a folder, not of a file.";
  default: return "The system refused to write the file.";
  }
}

orva::string unit_size_text(uint64 bytes) {
  static const char *const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  char text[32];
  if (bytes < 1024) {
    snprintf(text, sizeof text, "%u bytes", unsigned(bytes));
    return orva::string(text);
  }
  // The largest unit the size reaches, or the next one when the rounded
  // value would read 1024.
  size_t unit = 0;
  double value = double(bytes) / 1024;
  while (unit + 1 < sizeof units / sizeof *units && value >= 1023.5) {
    value /= 1024;
    ++unit;
  }
  if (value < 99.95)
    snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  else
    snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
  return orva::string(text);
}

orva::string size_text(uint64 bytes) {
  orva::string text = grouped(bytes);
  if (bytes < 1024) return text.append(" bytes");
  return text.append(" bytes (").append(unit_size_text(bytes)).append(")");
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
  if (is_folder(original_path) && is_folder(modified_path))
    return create_patch_set(sink, patch_path, original_path, modified_path);
  FlowOutcome outcome = run_create(sink, patch_path, original_path, modified_path);
  sink.finish();
  return outcome;
}

FlowOutcome apply_patch(FlowSink &sink, const char *patch_path, const char *source_path,
                        const char *target_path, bool bypass) noexcept {
  if (is_patch_set(patch_path))
    return apply_patch_set(sink, patch_path, source_path, target_path, bypass);
  StagedOutput output;
  FlowOutcome outcome =
      run_apply(sink, patch_path, source_path, target_path, bypass, output, nullptr, nullptr);
  sink.finish();
  return outcome;
}

FlowOutcome apply_patch_in_place(FlowSink &sink, const char *patch_path, const char *target_path) {
  if (is_patch_set(patch_path))
    return apply_patch_set(sink, patch_path, target_path, nullptr, false);
  return run_apply_in_place(sink, patch_path, target_path);
}
