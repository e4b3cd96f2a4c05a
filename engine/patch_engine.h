// The KVT patch engine: the patch format, patch creation and patch application,
// on byte buffers and on files read through the system layer, its only dependency.
#pragma once

#include "engine/format.h"
#include "system/file_system.h"
#include "system/integers.h"

#include <cstdint>
#include <cstdio>
#include <functional>

struct PatchWriter;
struct Slab;
struct ChunkScanners;
class InputFile;

// Which file stopped an operation, and why, beside the operation's result
// code: what the flows turn into the line under their failure line.
struct FileTrouble {
  enum class Kind {
    none,
    patch_unreadable, // the patch ended before its size as the system first gave it
    input_unreadable, // likewise an input: another program changed it
    output_unwritten, // the system refused a write of the output
    patch_unwritten,  // the system refused a write of the patch
    no_memory,        // the buffers to read the files through could not be had
  };
  Kind kind = Kind::none;
  write_fault cause = write_fault::none; // why a write was refused, when the system said
  bool any() const { return kind != Kind::none; }
};

// How an operation on files ended: its result code and the file that stopped it.
struct Outcome {
  PatchResult result = PatchResult::ok;
  FileTrouble trouble;
};

// Told now and then how far an operation is: `done` of `total` bytes.
using ProgressFunction = std::function<void(uint64 done, uint64 total)>;

// One step of the standard CRC-32 register (reflected polynomial 0xEDB88320).
uint32 crc32_update(uint32 crc, uint8 byte);
// The standard CRC-32 of a whole buffer; 0 for an empty one.
uint32 crc32(const uint8 *data, uint32 size);

// Of the stretches from a position to the end of the shorter file, the one
// whose positions lie in hunks by the largest margin over one half: where
// data was inserted or removed, most positions after it differ, and a patch
// of changes in place records nearly all of them. Kept as the hunks are
// written, in three numbers whatever the size of the files.
struct DifferingTail {
  uint64 covered = 0;        // positions in hunks so far, before the shorter file's end
  uint64 start = 0;          // where the best stretch so far begins
  uint64 covered_before = 0; // of `covered`, those before `start`

  // Hunks in a row over `positions` positions from `from`, before the shorter file's end.
  void add(uint64 from, uint64 positions);
  // Goes on with a later stretch of positions kept on its own, from its first
  // position on (its `start` is that position while it has found none better).
  void join(const DifferingTail &later);
  // Once every hunk is in: whether the stretch from `start` to `end`, the
  // shorter file's end, has more than half of its positions in hunks.
  bool found(uint64 end) const { return 2 * in_hunks() > end - start; }
  uint64 in_hunks() const { return covered - covered_before; }

private:
  void consider(uint64 position, uint64 covered_at);
};

// One chunk of positions of the streaming create: both files' bytes there,
// read, checksummed and scanned into hunks of its own on one thread, so that
// the bytes stay in the cache of the core that read them; only the hunks go
// on to the thread that writes the patch.
struct ChunkScan {
  uint64 start = 0; // the chunk's first position
  uint8 *a = nullptr, *b = nullptr, *hunks = nullptr;
  size_t a_length = 0, b_length = 0, hunks_size = 0, room = 0;
  bool read = false;           // both files' bytes were read
  uint32 crc_a = 0, crc_b = 0; // each file's checksum register over the chunk, from 0
  // The hunks begin with the skip from `start` to the first difference;
  // in_run and last_run_end are those of their scan at the chunk's end.
  bool in_run = false;
  uint64 last_run_end = 0;
  DifferingTail differing_tail; // of the chunk's own hunks
};

// Where the streaming create takes its chunks from, in order, each read,
// checksummed and scanned: its own scanners, or scanners elsewhere that the
// host runs (the page's scan workers), whose chunks may have any length.
struct ChunkSource {
  virtual ~ChunkSource() = default;
  // The chunk after the one taken last; valid until the next call. Its
  // `read` is false when its bytes could not be read.
  // (noexcept, as the create that calls it: a host may suspend the create
  // while it waits for a chunk, which no exception handler may lie across.)
  virtual const ChunkScan &next() noexcept = 0;
};

// A chunk's scan as bytes, for scanners that hand their chunks over as
// messages: its seam state, checksums and hunks. The room those bytes need
// for a chunk of `length` positions at most,
size_t scanned_chunk_room(size_t length);
// the chunk at `start` of both files scanned into `out`, which has that
// room; returns the bytes written,
size_t scan_chunk_to_bytes(uint64 start, const uint8 *a, size_t a_length, const uint8 *b,
                           size_t b_length, uint8 *out);
// and the scan back from `size` such bytes, its hunks left in place in
// them; false when they are not a scan's.
bool scan_from_bytes(uint8 *bytes, size_t size, ChunkScan &scan);
// The source the streaming create takes its chunks from instead of its own
// scanners, for every create until it is set back to null.
void use_chunk_source(ChunkSource *source);

// Carries one operation's state: the patch being written, the running CRC-32
// of the patch bytes, and the read position in the patch being applied.
struct PatchEngine {
  FILE *output = nullptr;
  uint32 crc = 0;
  const uint8 *cursor = nullptr;
  // The streaming create reads its files in chunks of this many bytes,
  size_t stream_chunk_size = size_t(1) << 20;
  // and reads, checksums and scans this many chunks at once, each on a thread
  // of its own (0: every chunk on the caller's thread).
  unsigned stream_threads = 3;
  // Set by apply once the output is built: true when the input was A and the
  // output is B, false when the patch went from B to A.
  bool input_was_a = false;
  // Set by the in-memory create when it returns patch_unwritable for a
  // refusal of the system: why the patch could not be written (none for any
  // other reason). The streaming create returns it in its outcome.
  write_fault patch_fault = write_fault::none;
  // Set by create: the bytes of the patch written, and where its differences
  // crowd at the end of the files.
  uint64 patch_size = 0;
  DifferingTail differing_tail;

  // Writes the byte to output and folds it into crc. Within create the bytes
  // reach output through the engine's block and are folded into crc as the
  // block is flushed: crc covers every byte that has reached output.
  void write_byte(uint8 byte);
  // Takes the byte at cursor, advances cursor and folds the byte into crc.
  // During apply it never reads at or past the current read limit: it then
  // returns 0 and marks the patch as damaged instead.
  uint8 read_byte();
  void write_varint(uint64 value);
  uint64 read_varint();

  // Writes the patch that turns A into B (and B into A) to patch_path. Returns
  // ok, or patch_unwritable when the file cannot be opened or fully written;
  // an incompletely written file is removed.
  PatchResult create(const char *patch_path, const uint8 *a_data, uint32 a_size,
                     const uint8 *b_data, uint32 b_size);
  // The same patch, from files of any size read in order through buffers of
  // a fixed size; sizes of 4 GiB or more are recorded whole. On
  // patch_unwritable nothing is left at patch_path, and the trouble says
  // why: an input that cannot be read to its end, a write the system
  // refused, or no memory for the buffers.
  Outcome create(const char *patch_path, InputFile &a, InputFile &b,
                 const ProgressFunction &progress) noexcept;
  // Applies the patch to input. On ok and on the three checksum verdicts,
  // *output is a new[]-allocated buffer of *output_size bytes that the caller
  // releases; on every other result neither out-parameter is written.
  PatchResult apply(const uint8 *patch, uint32 patch_size, const uint8 *input, uint32 input_size,
                    uint8 **output, uint32 *output_size);

  // Scans a chunk of the streaming create, read already, into hunks of its
  // own, as if no run went on into it and the last hunk ended at its start.
  static void scan_chunk(ChunkScan &chunk);

private:
  friend struct ChunkScanners;

  const uint8 *read_limit = nullptr; // reads stop here (null: unlimited)
  bool failed = false;               // a read hit read_limit, or a write failed
  // During create the patch goes through a block of the engine's own, one
  // write call per block, made by the writer's thread once the first block is
  // full; at other times write_byte writes to output directly.
  uint8 *block_start = nullptr, *block_next = nullptr, *block_end = nullptr;
  // During create, the ring of blocks that a thread of its own writes (owned),
  // and that ring when its thread writes them; null when this thread does.
  PatchWriter *ring = nullptr;
  PatchWriter *writer = nullptr;

  // Within create: a hunk has started and not yet ended, and where the last one ended.
  bool in_run = false;
  uint64 last_run_end = 0;

  // Opens the patch, sets up its block and writes the magic and the sizes;
  // false when the file cannot be opened.
  bool begin_patch(const char *patch_path, uint64 a_size, uint64 b_size, uint8 *stack_block,
                   size_t stack_block_size);
  // Ends an open run, writes the trailer and closes the patch; removes it
  // when it could not be written whole.
  PatchResult end_patch(const char *patch_path, uint32 crc_a, uint32 crc_b);
  // Writes the hunks of one slab of both files.
  void scan_slab(const Slab &slab);
  // Writes a chunk's hunks as the scan of the chunks before it goes on.
  void join_chunk(const ChunkScan &chunk);
  // Within create: marks the patch failed, keeping the cause of the first
  // failure, from the C library's call that just failed.
  void note_write_failure(const char *patch_path);
  // Within create: appends n bytes to the block, flushing it when full.
  void write_bytes(const uint8 *data, size_t n);
  // Folds the block into crc and writes it to output, or hands it to the
  // writer and takes the writer's next free block.
  void flush_block();
  // Writes the hunks that start inside a run, at position 0 of the difference
  // d of n positions: each run's bytes and terminator, and a skip of 0 when
  // the next hunk starts right after it. Stops at n, or after a terminator
  // that no hunk follows at once, and then clears run_open. Returns the
  // positions it went through.
  template <class D>
  size_t write_runs(D d, size_t n, bool &run_open);
};
