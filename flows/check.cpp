// The check flow: what a file is to a patch and whether the patch applies to
// it, by the engine's own verdict, reading the file once and writing nothing.
#include "flows/flow_lines.h"
#include "flows/flows.h"
#include "flows/texts.h"

#include "engine/file_crc32.h"
#include "engine/patch_info.h"
#include "engine/stream_apply.h"
#include "system/file_io.h"

#include <initializer_list>
#include <string>

namespace {

using namespace flow_text;

void log_cannot_read(FlowSink &sink, const char *cause) {
  sink.log_line(cannot_read);
  sink.log_line(cause);
}

// Reads the whole file into its checksum, in pieces on several threads;
// false, having said why, when it cannot. For a patch that applies to no
// file, where the engine reads no file.
bool read_checksum(FlowSink &sink, InputFile &file, uint32 *crc) {
  // Pieces of a few chunks each: a file of one piece is read by this thread alone.
  const uint64 piece = 4 * uint64(ChunkReader::default_chunk_size);
  FileCrc32 checksum(file, file.size(), piece);
  if (!checksum.start(file.size() > piece ? StreamApply().checksum_threads : 0)) {
    log_cannot_read(sink, no_memory_to_read);
    return false;
  }
  // A read fails where the file ends before the size it had when opened:
  // its size and its checksum would not be of one file.
  if (!checksum.finish([&sink](uint64 done, uint64 total) { sink.progress(done, total); })) {
    log_cannot_read(sink, input_changed);
    return false;
  }
  *crc = checksum.crc();
  return true;
}

// Of a file of one of the patch's sizes whose checksum matches neither file
// of that size: which size it has.
const char *size_matched(const PatchInfo &info, uint64 size) {
  if (info.size_a == size && info.size_b == size) return size_of_both;
  return info.size_a == size ? size_of_original : size_of_modified;
}

bool run_check(FlowSink &sink, const char *patch_path, const char *file_path) {
  log_filled(sink, reading_patch, {patch_path});
  filemap patch;
  if (!patch.open(patch_path, filemap::mode_read)) {
    log_cannot_read(sink, open_fault_text(patch.last_fault()));
    return false;
  }
  PatchInfo info = read_patch_info(patch.data(), patch.size());
  patch.close();
  if (!info.is_patch) {
    log_filled(sink, not_a_patch, {patch_path, info.fault});
    return false;
  }
  // A patch whose own checksum does not hold was damaged after it was
  // written (cut short, a byte changed): its sizes and checksums may be
  // anything, so the file is not judged by them.
  if (!info.checksum_holds()) {
    sink.log_line(patch_checksum_invalid);
    sink.log_line(patch_damaged);
    return false;
  }
  if (!info.has_sizes) {
    log_filled(sink, cannot_apply, {info.fault});
    return false;
  }

  // Opened before its line is logged: from that line on, the file is the one
  // of the size it had when opened.
  InputFile file, patch_file;
  bool opened = file.open(file_path);
  log_filled(sink, reading_file, {file_path});
  if (!opened) {
    log_cannot_read(sink, open_fault_text(file.last_fault()));
    return false;
  }
  const uint64 size = file.size();
  const bool equal_files = info.size_a == info.size_b && info.crc_a == info.crc_b;
  if (size != info.size_a && size != info.size_b) {
    std::string bytes = std::to_string(size);
    log_filled(sink, neither_file, {file_path, filled(size_of_neither, {bytes.c_str()}).c_str()});
    if (info.fault) log_filled(sink, itself_cannot_apply, {info.fault});
    return false;
  }

  // A patch whose hunks do not hold applies to no file: the file is judged
  // by its checksum alone.
  if (info.fault) {
    uint32 crc;
    if (!read_checksum(sink, file, &crc)) return false;
    bool original = size == info.size_a && crc == info.crc_a;
    bool modified = size == info.size_b && crc == info.crc_b;
    if (!original && !modified) {
      log_filled(sink, neither_file, {file_path, size_matched(info, size)});
      log_filled(sink, itself_cannot_apply, {info.fault});
      return false;
    }
    const char *what = original && modified ? both_files
                       : original           ? the_original
                                            : the_modified_file;
    log_filled(sink, is_but_cannot_apply, {file_path, what, info.fault});
    return false;
  }

  // The engine applies the patch, keeping nothing of the output: its verdict
  // and its direction are the check's.
  if (!patch_file.open(patch_path)) {
    log_cannot_read(sink, open_fault_text(patch_file.last_fault()));
    return false;
  }
  StreamApply apply;
  ApplyOutcome applied;
  applied.result = apply.begin(patch_file, file);
  if (applied.result == PatchResult::ok)
    applied = apply.run([](const uint8 *, size_t) { return true; },
                        [&sink](uint64 done, uint64 total) { sink.progress(done, total); });
  if (applied.result == PatchResult::patch_unreadable) {
    log_cannot_read(sink, input_changed);
    return false;
  }
  const char *what = equal_files           ? both_files
                     : applied.input_was_a ? the_original
                                           : the_modified_file;
  switch (applied.result) {
  case PatchResult::ok:
    log_filled(sink, is_and_gives,
               {file_path, what,
                equal_files           ? changes_nothing
                : applied.input_was_a ? gives_modified
                                      : gives_original});
    return true;
  case PatchResult::input_crc32_invalid:
    log_filled(sink, neither_file, {file_path, size_matched(info, size)});
    return false;
  case PatchResult::output_crc32_invalid:
    log_filled(sink, is_but_cannot_apply,
               {file_path, what,
                equal_files           ? contradicts_itself
                : applied.input_was_a ? does_not_give_modified
                                      : does_not_give_original});
    return false;
  default: log_cannot_read(sink, no_memory_to_read); return false;
  }
}

} // namespace

FlowOutcome check_patch(FlowSink &sink, const char *patch_path, const char *file_path) {
  if (is_patch_set(patch_path)) return check_patch_set(sink, patch_path, file_path);
  sink.begin("KVT : Check patch");
  bool applies = run_check(sink, patch_path, file_path);
  sink.finish();
  return applies ? FlowOutcome::success : FlowOutcome::failure;
}
