// Patch application: one walk of the hunks, through the format's reader,
// that XORs their data into an output taking it at any position, in memory,
// as a file written in order a window at a time, or as a clone of the input
// written only where it changes.
#include "engine/crc32_derive.h"
#include "engine/crc32_fold.h"
#include "engine/file_crc32.h"
#include "engine/format.h"
#include "engine/patch_engine.h"
#include "engine/stream_apply.h"
#include "system/file_io.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

using namespace patch_format;

namespace {

// dst = a XOR b over n bytes, a word at a time.
void xor_bytes(uint8 *dst, const uint8 *a, const uint8 *b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64 x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    x ^= y;
    std::memcpy(dst + i, &x, 8);
  }
  for (; i < n; ++i) dst[i] = a[i] ^ b[i];
}

// The output of the in-memory apply: each byte is the input's byte at its
// position (0 past the input's end), or, where data is placed, that byte
// XOR the data; data placed again at a position replaces what was placed
// there before. Bytes take their input value only just before data first
// reaches them, so that for a patch whose positions only go forward every
// output byte is written once.
struct MemoryOutput {
  uint8 *bytes;
  uint64 size;
  const uint8 *input;
  uint64 input_size;
  uint64 ready = 0; // the bytes below are set

  void fill_to(uint64 end) {
    if (end <= ready) return;
    uint64 copy_end = std::min(end, input_size);
    if (ready < copy_end) std::memcpy(bytes + ready, input + ready, size_t(copy_end - ready));
    ready = std::max(ready, copy_end);
    std::memset(bytes + ready, 0, size_t(end - ready));
    ready = end;
  }

  // Positions at or past the end are skipped.
  void place(uint64 start, const uint8 *data, uint64 n) {
    if (start >= size) return;
    uint64 end = std::min(start + n, size);
    fill_to(start);
    uint64 over_input = start < input_size ? std::min(end, input_size) - start : 0;
    if (over_input) xor_bytes(bytes + start, data, input + start, size_t(over_input));
    std::memcpy(bytes + start + over_input, data + over_input, size_t(end - start - over_input));
    ready = std::max(ready, end);
  }
};

// The hunk bytes of a patch file, read in order through its chunks, with the
// patch's checksum register folded over the bytes before the trailer as
// they arrive. A source for walk_hunks.
struct PatchChunks {
  ChunkReader reader;
  uint8 *data = nullptr;
  size_t size = 0, at = 0;
  uint64 offset = 0; // where data[0] is in the patch
  uint64 trailer;
  uint32 reg = 0xFFFFFFFFu;

  PatchChunks(InputFile &patch, size_t chunk_size)
      : reader(patch, chunk_size), trailer(patch.size() - trailer_size) {}

  uint64 position() const { return offset + at; }

  bool span(const uint8 *&bytes, size_t &n) {
    if (position() >= trailer) return false;
    if (at == size) {
      offset += size;
      at = size = 0;
      if (!reader.next(data, size) || size == 0) return false;
      reg = crc32_fold(reg, data, size_t(std::min<uint64>(size, trailer - offset)));
    }
    bytes = data + at;
    n = size_t(std::min<uint64>(size - at, trailer - position()));
    return true;
  }
  void take(size_t n) { at += n; }

  // Passes over the bytes before `position` (the header).
  void skip_to(uint64 position_wanted) {
    const uint8 *bytes;
    size_t n;
    while (position() < position_wanted && span(bytes, n))
      take(size_t(std::min<uint64>(n, position_wanted - position())));
  }
};

// The input's checksum joined from the registers of its chunks, taken in
// order, and that of its bytes from `split` on (the output's end: the bytes
// a shorter output drops), for an output checksum derived, not read.
struct JoinedChecksum {
  const uint64 split;
  uint64 joined = 0;
  uint32 crc = 0xFFFFFFFFu, after_split = 0xFFFFFFFFu;

  // The next chunk holds the split, after this many of its bytes.
  bool splits(size_t n) const { return joined < split && split < joined + n; }
  size_t before_split() const { return size_t(split - joined); }
  // Joins the next chunk of n bytes and register `reg`; for the chunk that
  // holds the split, `past_split` is the register of its bytes after it.
  void add(uint32 reg, size_t n, uint32 past_split = 0) {
    crc = crc32_shift(crc, n) ^ reg;
    if (joined >= split)
      after_split = crc32_shift(after_split, n) ^ reg;
    else if (joined + n > split)
      after_split = crc32_shift(after_split, joined + n - split) ^ past_split;
    joined += n;
  }
};

// The input of an apply into a clone as an input source gives it, chunk
// after chunk, each kept by the source: the input's checksum joined from the
// chunks' registers, and the bytes under the changed blocks copied from the
// chunks that hold them, and no others.
struct SourceInput {
  InputChunkSource *source; // none: the input is read, and checksummed by FileCrc32
  InputFile &input;
  const uint64 size;
  JoinedChecksum joined;
  uint64 start = 0; // where the chunk taken last starts, and its length
  size_t length = 0;

  SourceInput(InputChunkSource *from, InputFile &in, uint64 split)
      : source(from), input(in), size(in.size()), joined{split} {}

  bool take_chunk() noexcept {
    size_t n;
    uint32 reg;
    if (!source->next_kept(n, reg) || n == 0 || n > size - joined.joined) return false;
    uint32 past_split = 0;
    if (joined.splits(n)) {
      uint8 piece[4096];
      for (size_t at = joined.before_split(); at < n;) {
        size_t k = std::min(sizeof piece, n - at);
        if (!source->read_kept(at, piece, k)) return false;
        past_split = crc32_fold(past_split, piece, k);
        at += k;
      }
    }
    start = joined.joined;
    length = n;
    joined.add(reg, n, past_split);
    return true;
  }

  // Reads n bytes at offset, from the chunks on: reads come in ascending
  // order, and one before the chunk taken last is read from the input.
  bool read_at(uint64 offset, uint8 *into, size_t n) noexcept {
    if (!source || offset < start) return input.read_at(offset, into, n);
    while (n > 0) {
      if (offset >= start + length) {
        if (joined.joined >= size || !take_chunk()) return false;
        continue;
      }
      size_t k = size_t(std::min<uint64>(n, start + length - offset));
      if (!source->read_kept(size_t(offset - start), into, k)) return false;
      into += k;
      offset += k;
      n -= k;
    }
    return true;
  }

  // The chunks not taken yet, told to progress after each.
  bool take_rest(const ProgressFunction &progress) noexcept {
    while (joined.joined < size) {
      if (!take_chunk()) return false;
      if (progress) progress(joined.joined, size);
    }
    return true;
  }
};

// The output of the streaming apply, built a window at a time from the
// input's bytes (zeros past its end), with the data placed in it as the
// in-memory apply places it; then checksummed and written. A window of one
// chunk is the input's own chunk and moves on as the data passes its end:
// its positions only go forward, so that each is placed once at most and
// the data is XORed in where it lies. A larger window stays, and data
// outside it is left to the walk of another window; it keeps the input's
// bytes beside it, since a position may be placed again. Every input byte
// goes into crc_in, in order. Into a clone of the input, each window is
// written whole at its place.
struct OutputWindows {
  ChunkReader &input;
  // Where the input is read ahead elsewhere, its chunks come from there with
  // their registers, and a sliding window's output checksum is derived.
  InputChunkSource *source;
  const StreamApply::WriteFunction &write;
  CloneOutput *clone;
  const ProgressFunction &progress;
  const uint64 out_size, input_size, chunk, capacity;
  const bool slides;
  // Zeros past the input; or a window larger than a chunk, followed by the
  // input's bytes of its positions.
  std::unique_ptr<uint8[]> own;
  uint8 *bytes = nullptr, *input_bytes = nullptr;
  uint64 start = 0, input_read = 0;
  size_t length = 0;
  // The input's register as its bytes are read here; from a source, the
  // registers of its chunks joined, with that of the bytes the output drops.
  uint32 crc_in = 0xFFFFFFFFu, crc_out = 0xFFFFFFFFu;
  JoinedChecksum joined{out_size};
  // While derived: the differences placed.
  Crc32Derivation derived;
  bool write_failed = false;

  OutputWindows(ChunkReader &in, InputChunkSource *ahead, const StreamApply::WriteFunction &writer,
                CloneOutput *into, const ProgressFunction &told, uint64 out_bytes, uint64 in_bytes,
                uint64 chunk_bytes, uint64 window_bytes, bool moves_on)
      : input(in), source(ahead), write(writer), clone(into), progress(told), out_size(out_bytes),
        input_size(in_bytes), chunk(chunk_bytes), capacity(window_bytes), slides(moves_on),
        derived(in_bytes, out_bytes) {}

  bool sliding() const { return slides; }
  bool deriving() const { return source && slides; }

  // The input's next chunk, into crc_in.
  bool read_chunk(uint8 *&data, size_t &got) noexcept {
    if (source) {
      uint32 reg;
      if (!source->next(data, got, reg)) return false;
      const size_t kept = joined.splits(got) ? joined.before_split() : got;
      joined.add(reg, got, crc32_fold(0, data + kept, got - kept));
    } else {
      if (!input.next(data, got)) return false;
      crc_in = crc32_fold(crc_in, data, got);
    }
    input_read += got;
    return true;
  }

  // Makes the window from `from` the current one.
  bool load(uint64 from) noexcept {
    start = from;
    length = size_t(std::min(capacity, out_size - from));
    if (sliding() && from < input_size) {
      size_t got = 0;
      if (!read_chunk(bytes, got)) return false;
      if (got < length) std::memset(bytes + got, 0, length - got);
      return true;
    }
    bytes = own.get();
    input_bytes = bytes + capacity;
    size_t filled = 0;
    while (filled < length && input_read < input_size) {
      uint8 *data;
      size_t got;
      if (!read_chunk(data, got)) return false;
      size_t used = std::min(got, length - filled);
      std::memcpy(bytes + filled, data, used);
      filled += used;
    }
    std::memset(bytes + filled, 0, length - filled);
    if (!sliding()) std::memcpy(input_bytes, bytes, length);
    return true;
  }

  bool finish() noexcept {
    if (!deriving()) crc_out = crc32_fold(crc_out, bytes, length);
    if (clone ? !clone->write_at(start, bytes, length) : !write(bytes, length)) {
      write_failed = true;
      return false;
    }
    if (progress) progress(start + length, std::max(out_size, input_size));
    return true;
  }

  // Data outside the window is passed over; a sliding window first moves on to it.
  bool place(uint64 position, const uint8 *data, size_t n) noexcept {
    while (n > 0 && position < out_size) {
      if (position < start) {
        size_t before = size_t(std::min<uint64>(n, start - position));
        position += before;
        data += before;
        n -= before;
        continue;
      }
      if (position >= start + length) {
        if (!sliding()) return true;
        if (!finish() || !load(start + capacity)) return false;
        continue;
      }
      size_t at = size_t(position - start), k = std::min(n, length - at);
      if (deriving()) derived.add_difference(position, data, k);
      xor_bytes(bytes + at, sliding() ? bytes + at : input_bytes + at, data, k);
      position += k;
      data += k;
      n -= k;
    }
    return true;
  }

  // The input's checksum and the output's, once every input byte has been read.
  uint32 input_crc() const { return source ? ~joined.crc : ~crc_in; }
  uint32 output_crc() const {
    return deriving() ? derived.output_crc(input_crc(), ~joined.after_split) : ~crc_out;
  }

  // The rest of the input, for its checksum.
  bool read_rest() noexcept {
    uint8 *data;
    size_t got;
    while (input_read < input_size) {
      if (!read_chunk(data, got)) return false;
    }
    return true;
  }
};

// Hands the blocks of a clone written so far, below a mark that only goes
// up, to the disk on a thread of its own, so that the file system places
// them while the apply goes on; without a thread the flush at the end does
// it all.
class WriteBehind {
public:
  explicit WriteBehind(const CloneOutput &clone) : clone_(clone) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error &) {
    }
  }
  ~WriteBehind() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  WriteBehind(const WriteBehind &) = delete;
  WriteBehind &operator=(const WriteBehind &) = delete;

  // Everything before `end` is written.
  void written_to(uint64 end) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      written_ = end;
    }
    changed_.notify_all();
  }

private:
  void run() {
    uint64 handed = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return ending_ || written_ > handed; });
      if (ending_) return;
      uint64 end = written_;
      lock.unlock();
      clone_.start_writeback(handed, end - handed);
      handed = end;
      lock.lock();
    }
  }

  const CloneOutput &clone_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64 written_ = 0;
  bool ending_ = false;
  std::thread thread_;
};

// The output of the streaming apply into a clone of its input, for data
// whose positions only go forward: only the blocks that the data changes
// are read from the input (zeros past its end), changed and written at
// their place, those closer than merge_gap in one write of at most a chunk
// (a block at least). The output's checksum is derived from the data; the
// input's is taken apart, on threads of its own, so that this thread reads
// the input only under the changed blocks.
struct ChangedBlocks {
  // The file system's block: a write of part of one costs the whole block.
  static constexpr uint64 block = 4096;
  // Changed blocks closer than this are written in one piece.
  static constexpr uint64 merge_gap = 64 * 1024;

  SourceInput &input;
  CloneOutput &clone;
  const uint64 out_size, input_size;
  const size_t span_limit;
  std::unique_ptr<uint8[]> bytes{new (std::nothrow) uint8[span_limit]};
  uint64 begin = 0, end = 0; // the span of blocks held, read and changed; none when equal
  Crc32Derivation derived{input_size, out_size};
  WriteBehind behind{clone};
  bool write_failed = false;

  ChangedBlocks(SourceInput &in, CloneOutput &out, uint64 out_bytes, uint64 in_bytes, size_t chunk)
      : input(in), clone(out), out_size(out_bytes), input_size(in_bytes),
        span_limit(size_t((std::max<uint64>(chunk, 1) + block - 1) / block * block)) {}

  // Lengthens the span to `to` with the input's bytes there.
  bool extend(uint64 to) noexcept {
    uint8 *at = bytes.get() + (end - begin);
    if (end < input_size) {
      size_t n = size_t(std::min(to, input_size) - end);
      if (!input.read_at(end, at, n)) return false;
      at += n;
      end += n;
    }
    std::memset(at, 0, size_t(to - end));
    end = to;
    return true;
  }

  bool write_span() noexcept {
    if (end > begin) {
      if (!clone.write_at(begin, bytes.get(), size_t(end - begin))) {
        write_failed = true;
        return false;
      }
      behind.written_to(end);
    }
    begin = end = 0;
    return true;
  }

  bool place(uint64 position, const uint8 *data, size_t n) noexcept {
    if (position >= out_size) return true;
    n = size_t(std::min<uint64>(n, out_size - position));
    derived.add_difference(position, data, n);
    while (n > 0) {
      uint64 first = position / block * block;
      if (end == begin || first > end + merge_gap || position >= begin + span_limit) {
        if (!write_span()) return false;
        begin = end = first;
      }
      size_t k = size_t(std::min<uint64>(n, begin + span_limit - position));
      uint64 to = std::min((position + k + block - 1) / block * block, out_size);
      if (to > end && !extend(to)) return false;
      uint8 *at = bytes.get() + (position - begin);
      xor_bytes(at, at, data, k);
      position += k;
      data += k;
      n -= k;
    }
    return true;
  }
};

} // namespace

// The parameters are named apart from the engine's members of the same names.
PatchResult PatchEngine::apply(const uint8 *patch, uint32 patch_length, const uint8 *input,
                               uint32 input_size, uint8 **built_output, uint32 *output_size) {
  cursor = patch;
  crc = 0xFFFFFFFFu;
  Header header;
  if (read_header(patch, patch_length, header) != PatchResult::ok)
    return PatchResult::patch_invalid;
  uint64 wide_out_size;
  if (output_size_for(header, input_size, &wide_out_size) != PatchResult::ok)
    return PatchResult::input_invalid;
  // An output of 4 GiB or more is one this apply cannot hold.
  if (wide_out_size > UINT32_MAX) return PatchResult::output_invalid;
  uint32 out_size = uint32(wide_out_size);
  uint8 *out = new (std::nothrow) uint8[out_size];
  if (!out) return PatchResult::output_invalid;

  const uint8 *trailer = patch + patch_length - trailer_size;
  MemoryOutput built{out, out_size, input, input_size};
  BytesSource hunks{patch + header.length, trailer};
  HunkFault fault = walk_hunks(hunks, header.wide(), [&](uint64 at, const uint8 *data, size_t n) {
    built.place(at, data, n);
    return true;
  });
  if (fault != HunkFault::none) {
    delete[] out;
    return PatchResult::patch_invalid;
  }
  built.fill_to(out_size);
  crc = crc32_fold(crc, patch, patch_length - 4);
  uint32 computed_patch_crc = ~crc;
  crc = crc32_fold(crc, patch + patch_length - 4, 4);
  cursor = patch + patch_length;
  Trailer stored = read_trailer(trailer);
  uint32 crc_in = crc32(input, input_size);
  uint32 crc_out = crc32(out, out_size);
  *built_output = out;
  *output_size = out_size;
  input_was_a = patch_format::input_was_a(header, input_size, crc_in, stored.crc_a);
  return checksum_verdict({header.size_a, header.size_b, input_size, out_size, stored.crc_a,
                           stored.crc_b, crc_in, crc_out, computed_patch_crc == stored.crc_patch});
}

PatchResult StreamApply::begin(InputFile &patch, InputFile &input) {
  patch_ = &patch;
  input_ = &input;
  // The magic and the sizes lie before the trailer; a size may have any length.
  const uint64 end = patch.size() >= trailer_size ? patch.size() - trailer_size : 0;
  uint8 buffer[256];
  uint64 offset = 0;
  size_t at = 0, filled = 0;
  bool read_failed = false;
  auto next = [&]() -> int {
    if (offset + at >= end) return -1;
    if (at == filled) {
      offset += filled;
      at = 0;
      filled = size_t(std::min<uint64>(sizeof buffer, end - offset));
      if (!patch.read_at(offset, buffer, filled)) {
        read_failed = true;
        filled = 0;
        return -1;
      }
    }
    return buffer[at++];
  };
  PatchResult result = read_header(patch.size(), next, header_);
  if (read_failed) return PatchResult::patch_unreadable;
  if (result != PatchResult::ok) return result;
  return output_size_for(header_, input.size(), &out_size_);
}

HunkFault StreamApply::walk(uint32 *patch_reg, const PlaceFunction &place) noexcept {
  PatchChunks chunks(*patch_, chunk_size);
  if (!chunks.reader.start()) {
    walk_trouble_ = FileTrouble::Kind::no_memory;
    return HunkFault::stopped;
  }
  chunks.skip_to(header_.length);
  HunkFault fault = walk_hunks(chunks, header_.wide(), place);
  if (chunks.reader.failed() || (fault == HunkFault::none && chunks.position() != chunks.trailer)) {
    walk_trouble_ = FileTrouble::Kind::patch_unreadable;
    return HunkFault::stopped;
  }
  *patch_reg = chunks.reg;
  return fault;
}

namespace {
InputChunkSource *input_source = nullptr;
} // namespace

void use_input_source(InputChunkSource *source) {
  input_source = source;
}

ApplyOutcome StreamApply::run(OutputFile &out, const ProgressFunction &progress) noexcept {
  ApplyOutcome outcome =
      run([&out](const uint8 *data, size_t n) { return out.write(data, n); }, progress);
  if (outcome.trouble.kind == FileTrouble::Kind::output_unwritten)
    outcome.trouble.cause = out.last_fault();
  return outcome;
}

ApplyOutcome StreamApply::run(CloneOutput &out, const ProgressFunction &progress) noexcept {
  ApplyOutcome outcome = run(nullptr, &out, progress);
  if (outcome.trouble.kind == FileTrouble::Kind::output_unwritten)
    outcome.trouble.cause = out.last_fault();
  return outcome;
}

ApplyOutcome StreamApply::run(const WriteFunction &write,
                              const ProgressFunction &progress) noexcept {
  return run(write, nullptr, progress);
}

ApplyOutcome StreamApply::run(const WriteFunction &write, CloneOutput *clone,
                              const ProgressFunction &progress) noexcept {
  using Kind = FileTrouble::Kind;
  InputChunkSource *const ahead = clone ? nullptr : input_source;
  const uint64 chunk = ahead ? ahead->chunk_length() : chunk_size, input_size = input_->size();
  walk_trouble_ = Kind::none;
  auto stop = [](PatchResult result, Kind kind) {
    ApplyOutcome outcome;
    outcome.result = result;
    outcome.trouble.kind = kind;
    return outcome;
  };
  // A file that could not be read gives patch_unreadable, whichever it was;
  // no memory and an output that could not be written, output_invalid.
  auto troubled = [&](Kind kind) {
    return stop(kind == Kind::patch_unreadable || kind == Kind::input_unreadable
                    ? PatchResult::patch_unreadable
                    : PatchResult::output_invalid,
                kind);
  };
  uint8 stored_bytes[trailer_size];
  if (!patch_->read_at(patch_->size() - trailer_size, stored_bytes, trailer_size))
    return troubled(Kind::patch_unreadable);

  // Positions of a patch for files under 4 GiB may go back; a walk of the
  // hunks that places nothing first tells whether they do, and that the
  // hunks hold, before anything is written.
  uint32 patch_reg = 0;
  bool goes_back = false;
  if (!header_.wide()) {
    uint64 reached = 0;
    auto look = [&](uint64 at, const uint8 *, size_t n) {
      if (at < out_size_) {
        goes_back = goes_back || at < reached;
        reached = std::max(reached, std::min(at + n, out_size_));
      }
      return true;
    };
    HunkFault fault = walk(&patch_reg, PlaceFunction(look));
    if (walk_trouble_ != Kind::none) return troubled(walk_trouble_);
    if (fault != HunkFault::none) return stop(PatchResult::patch_invalid, Kind::none);
  }
  // The clone holds the input's bytes: its size becomes the output's first.
  if (clone && !clone->set_size(out_size_)) return troubled(Kind::output_unwritten);
  uint32 crc_in = 0, crc_out = 0;
  if (clone && !goes_back) {
    // The input's checksum is taken on threads of their own, in pieces of
    // four chunks, while the changed blocks are written; or, where an input
    // source reads the input elsewhere, from its chunks: the first is asked
    // for before the walk, so that the reading starts.
    FileCrc32 input_crc(*input_, out_size_, 4 * chunk);
    SourceInput from_source(input_source, *input_, out_size_);
    ChangedBlocks blocks(from_source, *clone, out_size_, input_size, chunk_size);
    if (!blocks.bytes || (!input_source && !input_crc.start(checksum_threads)))
      return troubled(Kind::no_memory);
    if (input_source && input_size > 0 && !from_source.take_chunk())
      return troubled(Kind::input_unreadable);
    auto place = [&](uint64 at, const uint8 *data, size_t n) noexcept {
      return blocks.place(at, data, n);
    };
    HunkFault fault = walk(&patch_reg, PlaceFunction(place));
    if (walk_trouble_ != Kind::none) return troubled(walk_trouble_);
    if (fault == HunkFault::stopped || !blocks.write_span())
      return troubled(blocks.write_failed ? Kind::output_unwritten : Kind::input_unreadable);
    if (fault != HunkFault::none) return stop(PatchResult::patch_invalid, Kind::none);
    if (input_source ? !from_source.take_rest(progress) : !input_crc.finish(progress))
      return troubled(Kind::input_unreadable);
    if (progress) progress(std::max(out_size_, input_size), std::max(out_size_, input_size));
    crc_in = input_source ? ~from_source.joined.crc : input_crc.crc();
    crc_out = blocks.derived.output_crc(crc_in, input_source ? ~from_source.joined.after_split
                                                             : input_crc.crc_after_split());
  } else {
    // Forward positions go to a window of one chunk that moves on with them.
    // Positions that go back take windows of up to window_limit bytes,
    // smaller when memory is short, each with a walk of the hunks of its own.
    const uint64 whole = (std::min<uint64>(out_size_, window_limit) + chunk - 1) / chunk * chunk;
    uint64 window = goes_back ? std::max(whole, chunk) : chunk;
    std::unique_ptr<uint8[]> own;
    for (;; window = (window / 2 + chunk - 1) / chunk * chunk) {
      uint64 room = goes_back ? 2 * window : window;
      if (room <= SIZE_MAX) own.reset(new (std::nothrow) uint8[size_t(room)]);
      if (own || window <= chunk) break;
    }
    ChunkReader input_reader(*input_, chunk_size);
    if (!own || (!ahead && !input_reader.start())) return troubled(Kind::no_memory);
    OutputWindows windows(input_reader, ahead, write, clone, progress, out_size_, input_size, chunk,
                          window, !goes_back);
    windows.own = std::move(own);
    // What stopped the windows: the input's reading or the output's writing.
    auto windows_stopped = [&] {
      return troubled(windows.write_failed ? Kind::output_unwritten : Kind::input_unreadable);
    };
    auto place_in_windows = [&](uint64 at, const uint8 *data, size_t n) {
      return windows.place(at, data, n);
    };
    const PlaceFunction place(place_in_windows);
    for (uint64 from = 0;; from += window) {
      if (out_size_ > 0 && !windows.load(from)) return windows_stopped();
      HunkFault fault = walk(&patch_reg, place);
      if (walk_trouble_ != Kind::none) return troubled(walk_trouble_);
      if (fault == HunkFault::stopped) return windows_stopped();
      if (fault != HunkFault::none) return stop(PatchResult::patch_invalid, Kind::none);
      if (out_size_ == 0) break;
      // The windows a sliding one did not reach hold the input's bytes as they are.
      while (windows.sliding() && windows.start + windows.length < out_size_) {
        if (!windows.finish() || !windows.load(windows.start + window)) return windows_stopped();
      }
      if (!windows.finish()) return windows_stopped();
      if (windows.start + windows.length >= out_size_) break;
    }
    if (!windows.read_rest()) return troubled(Kind::input_unreadable);
    crc_in = windows.input_crc();
    crc_out = windows.output_crc();
  }

  Trailer stored = read_trailer(stored_bytes);
  uint32 computed_patch_crc = ~crc32_fold(patch_reg, stored_bytes, trailer_size - 4);
  ApplyOutcome outcome;
  outcome.patch_checksum_held = computed_patch_crc == stored.crc_patch;
  outcome.input_was_a = patch_format::input_was_a(header_, input_size, crc_in, stored.crc_a);
  outcome.result =
      checksum_verdict({header_.size_a, header_.size_b, input_size, out_size_, stored.crc_a,
                        stored.crc_b, crc_in, crc_out, outcome.patch_checksum_held});
  return outcome;
}
