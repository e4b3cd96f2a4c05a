// Patch application for files of any size: the patch and the input are read
// in order through buffers of a fixed size, and the output is written in
// order, with the three checksums taken on the way.
#pragma once

#include "engine/format.h"
#include "engine/patch_engine.h"
#include "system/file_io.h"
#include "system/shared_extents.h"

#include <functional>

// How a streaming apply ended: the verdict, the file that stopped it, and
// once the verdict is out whether the patch's own checksum holds and which
// way the patch went (the input was A).
struct ApplyOutcome : Outcome {
  bool patch_checksum_held = false;
  bool input_was_a = false;
};

class StreamApply {
public:
  // The patch and the input are read in chunks of this many bytes.
  size_t chunk_size = ChunkReader::default_chunk_size;
  // The output of a patch whose positions go back is built in windows of at
  // most this many bytes, with a reading of the patch for each: a few
  // readings for the largest output such a patch can have.
  uint64 window_limit = uint64(256) << 20;
  // Into a clone, the input's checksum is taken on this many threads beside
  // the calling one (none: on the calling thread alone).
  unsigned checksum_threads = 3;

  // Reads the patch's magic and sizes and picks the direction from the
  // input's size: ok, patch_invalid or input_invalid, as apply decides them;
  // patch_unreadable when the patch ends before the size it had when opened.
  PatchResult begin(InputFile &patch, InputFile &input);
  // The output's size once begin said ok.
  uint64 output_size() const { return out_size_; }

  // Writes the output to `out` and returns the verdict, with the codes and in
  // the order of PatchEngine::apply. A patch or input that could not be read
  // to its end gives patch_unreadable, an output that could not be written
  // output_invalid, each with its trouble. A patch whose positions go back,
  // which only a patch for files under 4 GiB can do, is applied all the
  // same, through windows of the output held in memory, each with a reading
  // of the patch.
  ApplyOutcome run(OutputFile &out, const ProgressFunction &progress);
  // The same, the output handed to `write` in order instead; a write that
  // returns false ends the run with output_invalid. Given a write that keeps
  // nothing, the run is the verdict alone.
  using WriteFunction = std::function<bool(const uint8 *data, size_t n)>;
  ApplyOutcome run(const WriteFunction &write, const ProgressFunction &progress);
  // The same into `out`, a clone of the input opened already: only the
  // blocks that the patch changes are written, and the size set, and the
  // output's checksum is derived from the patch's data, not read; the input
  // is read under the changed blocks, and whole only for its checksum, on
  // checksum_threads threads beside this one. A patch whose positions go
  // back writes its windows whole.
  ApplyOutcome run(CloneOutput &out, const ProgressFunction &progress);

private:
  // The runs above: the output to `write`, or into `clone` when there is one.
  ApplyOutcome run(const WriteFunction &write, CloneOutput *clone,
                   const ProgressFunction &progress);
  using PlaceFunction = std::function<bool(uint64 position, const uint8 *data, size_t n)>;
  // One reading of the patch's hunks, their data handed to place; the
  // patch's checksum register over the bytes before the trailer in
  // *patch_reg. Sets walk_trouble_ when the patch cannot be read.
  patch_format::HunkFault walk(uint32 *patch_reg, const PlaceFunction &place);

  InputFile *patch_ = nullptr, *input_ = nullptr;
  patch_format::Header header_;
  uint64 out_size_ = 0;
  FileTrouble::Kind walk_trouble_ = FileTrouble::Kind::none;
};
