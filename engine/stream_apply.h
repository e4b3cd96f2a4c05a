// Patch application for files of any size: the patch and the input are read
// in order through buffers of a fixed size, and the output is written in
// order, with the three checksums taken on the way.
#pragma once

#include "engine/patch_engine.h"
#include "system/file_io.h"

class StreamApply {
public:
  // The patch and the input are read in chunks of this many bytes.
  size_t chunk_size = ChunkReader::default_chunk_size;

  // Reads the patch's magic and sizes and picks the direction from the
  // input's size: ok, patch_invalid or input_invalid, as apply decides them.
  PatchResult begin(InputFile &patch, InputFile &input);
  // The output's size once begin said ok.
  uint64 output_size() const { return out_size_; }

  // Writes the output to `out` and returns the verdict, with the codes and in
  // the order of PatchEngine::apply. An output that could not be written
  // shows in out.failed(); a patch or input that could not be read to its
  // end sets read_failed(). A patch whose positions go back, which only a
  // patch for files under 4 GiB can do, sets needs_memory(): only the
  // in-memory apply builds its output, and what was written is to be dropped.
  PatchResult run(OutputFile &out, const ProgressFunction &progress);

  bool read_failed() const { return read_failed_; }
  bool needs_memory() const { return needs_memory_; }
  // Once run has returned a verdict: whether the patch's own checksum holds,
  // and which way the patch went (the input was A).
  bool patch_checksum_held() const { return patch_checksum_held_; }
  bool input_was_a() const { return input_was_a_; }

private:
  InputFile *patch_ = nullptr, *input_ = nullptr;
  uint64 size_a_ = 0, size_b_ = 0, out_size_ = 0;
  uint64 hunks_start_ = 0; // offset of the first hunk in the patch
  bool read_failed_ = false, needs_memory_ = false;
  bool patch_checksum_held_ = false, input_was_a_ = false;
};
