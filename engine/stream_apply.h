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

// The input of an apply read ahead elsewhere, chunk after chunk in order,
// each with its checksum register from 0: the page's reader workers read and
// checksum the file to patch side by side, faster than the apply's one
// thread reads it. The output's checksum is then derived from the input's
// and the patch's data, as into a clone, instead of being taken again.
struct InputChunkSource {
  virtual ~InputChunkSource() = default;
  // The length of every chunk but the last.
  virtual size_t chunk_length() const = 0;
  // The next chunk's bytes, which the apply may change, valid until the next
  // call, and their register; false when they could not be read.
  // (noexcept, as the apply's calls down to it: a host may suspend the apply
  // while it waits for a chunk, which no exception handler may lie across.)
  virtual bool next(uint8 *&data, size_t &size, uint32 &reg) noexcept = 0;
  // The next chunk kept where it is, for an apply into a clone, which needs
  // its register and, of its bytes, only those under the changed blocks:
  // its size and register. One apply takes its chunks one way throughout.
  virtual bool next_kept(size_t &size, uint32 &reg) noexcept = 0;
  // Copies n bytes from `offset` of the chunk next_kept gave last.
  virtual bool read_kept(size_t offset, uint8 *into, size_t n) noexcept = 0;
};
// The source the next streaming applies read their input from, until it is
// set back to null: its bytes where they write their output whole, its
// registers alone into a clone.
void use_input_source(InputChunkSource *source);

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
  ApplyOutcome run(OutputFile &out, const ProgressFunction &progress) noexcept;
  // The same, the output handed to `write` in order instead; a write that
  // returns false ends the run with output_invalid. Given a write that keeps
  // nothing, the run is the verdict alone.
  using WriteFunction = std::function<bool(const uint8 *data, size_t n)>;
  ApplyOutcome run(const WriteFunction &write, const ProgressFunction &progress) noexcept;
  // The same into `out`, a clone of the input opened already: only the
  // blocks that the patch changes are written, and the size set, and the
  // output's checksum is derived from the patch's data, not read; the input
  // is read under the changed blocks, and whole only for its checksum, on
  // checksum_threads threads beside this one. A patch whose positions go
  // back writes its windows whole.
  ApplyOutcome run(CloneOutput &out, const ProgressFunction &progress) noexcept;

private:
  // The runs above: the output to `write`, or into `clone` when there is one.
  ApplyOutcome run(const WriteFunction &write, CloneOutput *clone,
                   const ProgressFunction &progress) noexcept;
  // A function of run's own that takes each hunk's data with its position,
  // called through a pointer to a noexcept function: no exception handler
  // lies between the walk and the reads of the input that placing may do.
  class PlaceFunction {
  public:
    template <class F>
    explicit PlaceFunction(F &f) : function_(&f), call_(&call<F>) {}
    bool operator()(uint64 position, const uint8 *data, size_t n) const noexcept {
      return call_(function_, position, data, n);
    }

  private:
    template <class F>
    static bool call(void *f, uint64 position, const uint8 *data, size_t n) noexcept {
      return (*static_cast<F *>(f))(position, data, n);
    }
    void *function_;
    bool (*call_)(void *, uint64, const uint8 *, size_t) noexcept;
  };
  // One reading of the patch's hunks, their data handed to place; the
  // patch's checksum register over the bytes before the trailer in
  // *patch_reg. Sets walk_trouble_ when the patch cannot be read.
  patch_format::HunkFault walk(uint32 *patch_reg, const PlaceFunction &place) noexcept;

  InputFile *patch_ = nullptr, *input_ = nullptr;
  patch_format::Header header_;
  uint64 out_size_ = 0;
  FileTrouble::Kind walk_trouble_ = FileTrouble::Kind::none;
};
