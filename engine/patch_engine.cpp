// Patch creation over the KVT byte format, and the engine's byte operations.
#include "engine/patch_engine.h"
#include "engine/crc32_fold.h"
#include "engine/format.h"
#include "system/file_io.h"
#include "system/file_system.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
const size_t block_size = 64 * 1024;
// The in-memory create walks the files in slabs of this many positions, small
// enough that a slab of both files stays in the cache from its checksums to
// its scan.
const uint32 slab_size = 128 * 1024;

// Word-at-a-time scanning. The difference of two files is looked at eight
// bytes at a time; a byte-order-independent byte loop finishes each scan.
using Word = uint64;
constexpr bool little_endian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

inline Word load_word(const uint8 *p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
// The byte offset of the lowest set bit, which is the first byte in memory.
inline size_t first_marked_byte(Word w) {
  return size_t(__builtin_ctzll(w)) / 8;
}

// The differing runs are written a lane at a time: the lane of d is stored
// into the patch block whole, and the first zero byte in it, if any, is the
// run's terminator. Sixteen bytes with SSE2, otherwise one word.
#if defined(__SSE2__)
using Lane = __m128i;
constexpr size_t lane_size = 16;
inline Lane load_lane(const uint8 *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
inline Lane xor_lanes(Lane x, Lane y) {
  return _mm_xor_si128(x, y);
}
inline void store_lane(uint8 *p, Lane x) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p), x);
}
// The index of the first zero byte of x, or lane_size.
inline size_t first_zero_byte(Lane x) {
  unsigned zeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())));
  return zeros ? size_t(__builtin_ctz(zeros)) : lane_size;
}
#else
using Lane = Word;
constexpr size_t lane_size = sizeof(Word);
constexpr Word low_bits = 0x0101010101010101ull, high_bits = 0x8080808080808080ull;
// Marks the zero bytes of w; exact for the lowest one, which is all we use.
inline Word zero_bytes(Word w) {
  return (w - low_bits) & ~w & high_bits;
}
inline Lane load_lane(const uint8 *p) {
  return load_word(p);
}
inline Lane xor_lanes(Lane x, Lane y) {
  return x ^ y;
}
inline void store_lane(uint8 *p, Lane x) {
  std::memcpy(p, &x, sizeof x);
}
inline size_t first_zero_byte(Lane x) {
  Word zeros = zero_bytes(x);
  return zeros ? first_marked_byte(zeros) : lane_size;
}
#endif

// The byte-wise difference d(p) over one stretch: of two files, or of one
// file against the zeros that extend the other.
struct TwoFiles {
  const uint8 *a, *b;
  Word word(size_t i) const { return load_word(a + i) ^ load_word(b + i); }
  Lane lane(size_t i) const { return xor_lanes(load_lane(a + i), load_lane(b + i)); }
  uint8 byte(size_t i) const { return a[i] ^ b[i]; }
};
struct OneFile {
  const uint8 *a;
  Word word(size_t i) const { return load_word(a + i); }
  Lane lane(size_t i) const { return load_lane(a + i); }
  uint8 byte(size_t i) const { return a[i]; }
};

// The first i < n where d is non-zero (differs), or n.
template <class D>
size_t first_nonzero(D d, size_t n) {
  size_t i = 0;
  if (little_endian) {
    for (; i + 32 <= n; i += 32) {
      if ((d.word(i) | d.word(i + 8) | d.word(i + 16) | d.word(i + 24)) != 0) break;
    }
    for (; i + 8 <= n; i += 8) {
      if (Word w = d.word(i)) return i + first_marked_byte(w);
    }
  }
  for (; i < n; ++i) {
    if (d.byte(i) != 0) return i;
  }
  return n;
}

} // namespace

// One slab of both files, positions from `base`: below `common` both files
// have bytes; from there to `length` only the longer one, compared with zeros.
struct Slab {
  const uint8 *a, *b, *longer;
  size_t common, length;
  uint64 base;

  // The first position q, pos <= q < length, where the files differ, or length.
  size_t next_difference(size_t pos) const {
    if (pos < common) {
      pos += first_nonzero(TwoFiles{a + pos, b + pos}, common - pos);
      if (pos < common) return pos;
    }
    return pos + first_nonzero(OneFile{longer + pos}, length - pos);
  }
};

namespace {

void write_le32(PatchEngine &engine, uint32 value) {
  for (int i = 0; i < 4; ++i) engine.write_byte(uint8(value >> (8 * i)));
}
} // namespace

// Writes the patch's blocks on a thread of its own, in the order they are
// handed over, so that the system's work of writing a large patch overlaps the
// scan that makes it. The blocks are slots of one ring; the scan fills the next
// free slot while earlier ones are written.
struct PatchWriter {
  static constexpr size_t slots = 4, slot_size = 256 * 1024;

  FILE *file;
  std::unique_ptr<uint8[]> memory;
  size_t used[slots] = {};
  std::mutex mutex;
  std::condition_variable changed;
  size_t handed = 0, written = 0; // slots handed over and slots written
  bool finishing = false, failed = false;
  write_fault fault = write_fault::none; // why the first failed write failed
  std::thread thread;

  explicit PatchWriter(FILE *f) : file(f), memory(new (std::nothrow) uint8[slots * slot_size]) {}
  ~PatchWriter() { finish(); }

  uint8 *slot(size_t index) { return memory.get() + (index % slots) * slot_size; }

  // Starts the thread; false when the system cannot, and then nothing runs.
  bool start() {
    try {
      thread = std::thread([this] { run(); });
      return true;
    } catch (const std::system_error &) {
      return false;
    }
  }

  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return written < handed || finishing; });
      if (written == handed) return;
      uint8 *bytes = slot(written);
      size_t size = used[written % slots];
      bool skip = failed;
      lock.unlock();
      clear_c_library_error();
      bool ok = skip || fwrite(bytes, 1, size, file) == size;
      write_fault cause = ok ? write_fault::none : c_library_write_fault(nullptr);
      lock.lock();
      if (!ok && !failed) fault = cause;
      failed = failed || !ok;
      ++written;
      changed.notify_all();
    }
  }

  // Queues the current slot's first `size` bytes and returns the next slot
  // once it is free. Sets *write_failed when an earlier write failed.
  uint8 *hand_over(size_t size, bool *write_failed) {
    std::unique_lock<std::mutex> lock(mutex);
    used[handed % slots] = size;
    ++handed;
    changed.notify_all();
    changed.wait(lock, [this] { return handed - written < slots; });
    if (failed) *write_failed = true;
    return slot(handed);
  }

  // Waits until every slot handed over is written and ends the thread; false
  // when a write failed.
  bool finish() {
    if (thread.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        finishing = true;
      }
      changed.notify_all();
      thread.join();
    }
    return !failed;
  }
};

namespace {
// A chunk's hunks take at most three bytes for two positions (a byte, its
// terminator and a skip of 0), the first skip and a lane stored past their
// end: room their scan never fills, so that it never writes a block out.
size_t hunk_room(size_t chunk_size) {
  return chunk_size + chunk_size / 2 + 64;
}
} // namespace

// Reads, checksums and scans the chunks of both files on a few threads of
// their own, chunk k on thread k % threads, each one chunk ahead of the
// caller at most; the caller takes the chunks in order. Without threads the
// caller scans each chunk as it takes it.
struct ChunkScanners final : ChunkSource {
  static constexpr size_t page = 4096;

  InputFile &a_file, &b_file;
  const size_t chunk_size;
  const uint64 chunks;
  std::unique_ptr<uint8[]> memory;
  std::vector<ChunkScan> scans; // chunk k in scans[k % scans.size()]
  std::vector<uint64> scanned;  // for each scan, the chunks scanned into it
  uint64 taken = 0;             // the caller is done with the chunks before
  uint64 following = 0;         // the chunk that next() hands over
  bool stopping = false;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::thread> threads;

  ChunkScanners(InputFile &a, InputFile &b, size_t size)
      : a_file(a), b_file(b), chunk_size(size),
        chunks((std::max(a.size(), b.size()) + size - 1) / size) {}
  ~ChunkScanners() { stop(); }

  // False when the memory for the chunks cannot be had. Fewer threads than
  // asked for are started when the files have fewer chunks, none when no
  // thread can be had.
  bool start(unsigned thread_count) {
    size_t wanted = size_t(std::min<uint64>(thread_count, chunks));
    size_t count = std::max<size_t>(1, wanted);
    // Each scan's bytes start on a page boundary: the system copies into
    // such a buffer several times faster than into one a few bytes off.
    size_t each = (2 * chunk_size + hunk_room(chunk_size) + page - 1) / page * page;
    memory.reset(new (std::nothrow) uint8[count * each + page]);
    if (!memory) return false;
    uint8 *at = memory.get() + (page - reinterpret_cast<std::uintptr_t>(memory.get()) % page);
    scans.resize(count);
    scanned.assign(count, 0);
    for (ChunkScan &scan : scans) {
      scan.a = at;
      scan.b = at + chunk_size;
      scan.hunks = at + 2 * chunk_size;
      scan.room = hunk_room(chunk_size);
      at += each;
    }
    try {
      for (size_t i = 0; i < wanted; ++i) threads.emplace_back([this, i] { run(i); });
    } catch (const std::system_error &) {
      stop(); // the caller scans every chunk
    }
    return true;
  }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    for (std::thread &thread : threads) thread.join();
    threads.clear();
  }

  // Reads the chunk of both files into the scan, checksums and scans it.
  void scan(ChunkScan &scan, uint64 chunk) {
    scan.start = chunk * chunk_size;
    auto length = [&](const InputFile &file) {
      return scan.start < file.size()
                 ? size_t(std::min<uint64>(chunk_size, file.size() - scan.start))
                 : 0;
    };
    scan.a_length = length(a_file);
    scan.b_length = length(b_file);
    scan.read = (!scan.a_length || a_file.read_at(scan.start, scan.a, scan.a_length)) &&
                (!scan.b_length || b_file.read_at(scan.start, scan.b, scan.b_length));
    if (!scan.read) return;
    scan.crc_a = crc32_fold(0, scan.a, scan.a_length);
    scan.crc_b = crc32_fold(0, scan.b, scan.b_length);
    PatchEngine::scan_chunk(scan);
  }

  // Thread `index`: chunks index, index + threads, ...
  void run(size_t index) {
    const size_t count = scans.size();
    for (uint64 chunk = index; chunk < chunks; chunk += count) {
      {
        // The scan is free once the caller is done with the chunk it held.
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stopping || chunk < taken + count; });
        if (stopping) return;
      }
      scan(scans[index], chunk);
      {
        std::lock_guard<std::mutex> lock(mutex);
        scanned[index] = chunk + 1;
      }
      changed.notify_all();
    }
  }

  const ChunkScan &next() noexcept override { return take(following++); }

  // Chunk k scanned, handing the one before back.
  const ChunkScan &take(uint64 chunk) {
    if (threads.empty()) {
      scan(scans[0], chunk);
      return scans[0];
    }
    const size_t index = size_t(chunk % scans.size());
    std::unique_lock<std::mutex> lock(mutex);
    taken = chunk;
    changed.notify_all();
    changed.wait(lock, [&] { return scanned[index] == chunk + 1; });
    return scans[index];
  }
};

void PatchEngine::scan_chunk(ChunkScan &chunk) {
  PatchEngine own; // writes into the chunk's hunks
  own.block_start = own.block_next = chunk.hunks;
  own.block_end = chunk.hunks + chunk.room;
  own.last_run_end = chunk.start;
  own.differing_tail = DifferingTail{0, chunk.start, 0};
  const uint8 *longer = chunk.a_length > chunk.b_length ? chunk.a : chunk.b;
  own.scan_slab({chunk.a, chunk.b, longer, std::min(chunk.a_length, chunk.b_length),
                 std::max(chunk.a_length, chunk.b_length), chunk.start});
  chunk.hunks_size = size_t(own.block_next - chunk.hunks);
  chunk.in_run = own.in_run;
  chunk.last_run_end = own.last_run_end;
  chunk.differing_tail = own.differing_tail;
}

// A run that goes on into the chunk continues when the chunk's first position
// differs and ends there otherwise; the first skip counts from where the last
// hunk ended.
void PatchEngine::join_chunk(const ChunkScan &chunk) {
  const uint8 *p = chunk.hunks, *end = chunk.hunks + chunk.hunks_size;
  uint64 first = 0; // the first difference, from the chunk's start
  const bool differs = p < end;
  if (differs) patch_format::decode_varint([&]() -> int { return p < end ? *p++ : -1; }, first);
  if (in_run && !(differs && first == 0)) {
    write_byte(0);
    in_run = false;
    last_run_end = chunk.start + 1;
    // The terminator's position is the hunk's too, as in a scan of both chunks at once.
    if (std::min(chunk.a_length, chunk.b_length) > 0) differing_tail.add(chunk.start, 1);
  }
  if (differs) {
    if (!in_run) write_varint(chunk.start + first - last_run_end);
    write_bytes(p, size_t(end - p));
  }
  in_run = chunk.in_run;
  if (chunk.last_run_end != chunk.start) last_run_end = chunk.last_run_end;
  differing_tail.join(chunk.differing_tail);
}

void PatchEngine::write_bytes(const uint8 *data, size_t n) {
  while (n > 0) {
    if (block_next == block_end) flush_block();
    size_t fits = std::min(n, size_t(block_end - block_next));
    std::memcpy(block_next, data, fits);
    block_next += fits;
    data += fits;
    n -= fits;
  }
}

void PatchEngine::write_byte(uint8 byte) {
  if (block_start) {
    if (block_next == block_end) flush_block();
    *block_next++ = byte;
    return;
  }
  clear_c_library_error();
  if (fputc(byte, output) == EOF) note_write_failure(nullptr);
  crc = crc32_update(crc, byte);
}

void PatchEngine::note_write_failure(const char *patch_path) {
  if (patch_fault == write_fault::none) patch_fault = c_library_write_fault(patch_path);
  failed = true;
}

void PatchEngine::flush_block() {
  size_t used = size_t(block_next - block_start);
  patch_size += used;
  crc = crc32_fold(crc, block_start, used);
  if (writer && !writer->thread.joinable() && !writer->start()) writer = nullptr;
  if (writer) {
    block_start = writer->hand_over(used, &failed);
    block_end = block_start + PatchWriter::slot_size;
  } else if (used) {
    clear_c_library_error();
    if (fwrite(block_start, 1, used, output) != used) note_write_failure(nullptr);
  }
  block_next = block_start;
}

template <class D>
size_t PatchEngine::write_runs(D d, size_t n, bool &run_open) {
  uint8 *next = block_next;
  size_t i = 0;
  while (i < n) {
    // Room for a lane and the skip that may follow it.
    if (size_t(block_end - next) < lane_size + 1) {
      block_next = next;
      flush_block();
      next = block_next;
    }
    size_t taken; // bytes of d written, the terminator included if found
    bool ended;
    if (little_endian && n - i >= lane_size) {
      Lane x = d.lane(i);
      store_lane(next, x);
      size_t zero = first_zero_byte(x);
      ended = zero < lane_size;
      taken = ended ? zero + 1 : lane_size;
    } else {
      next[0] = d.byte(i);
      ended = next[0] == 0;
      taken = 1;
    }
    next += taken;
    i += taken;
    if (!ended) continue;
    // A differing byte right after a terminator starts the next hunk at once:
    // its skip is 0.
    if (i == n || d.byte(i) == 0) {
      run_open = false;
      break;
    }
    *next++ = 0x80;
  }
  block_next = next;
  return i;
}

uint8 PatchEngine::read_byte() {
  if (cursor == read_limit) {
    failed = true;
    return 0;
  }
  uint8 byte = *cursor++;
  crc = crc32_update(crc, byte);
  return byte;
}

// One byte at a time, so that each is folded into crc on its way out.
void PatchEngine::write_varint(uint64 value) {
  uint8 bytes[patch_format::longest_varint];
  size_t length = patch_format::encode_varint(value, bytes);
  for (size_t i = 0; i < length; ++i) write_byte(bytes[i]);
}

uint64 PatchEngine::read_varint() {
  uint64 value;
  patch_format::decode_varint(
      [this]() -> int {
        uint8 x = read_byte();
        return failed ? -1 : x;
      },
      value);
  return value;
}

// A hunk runs from a differing position to the next agreeing one, whose zero
// difference is the terminator, or to the end, where a zero is written for
// it. A run that reaches the slab's end goes on in the next slab.
void PatchEngine::scan_slab(const Slab &slab) {
  size_t pos = 0;
  while (pos < slab.length) {
    if (!in_run) {
      pos = slab.next_difference(pos);
      if (pos == slab.length) break;
      write_varint(slab.base + pos - last_run_end);
      in_run = true;
    }
    if (pos < slab.common) {
      size_t from = pos;
      pos += write_runs(TwoFiles{slab.a + pos, slab.b + pos}, slab.common - pos, in_run);
      differing_tail.add(slab.base + from, pos - from);
    }
    // A run that reaches the end of the shorter file goes on in the longer one.
    if (in_run && pos < slab.length)
      pos += write_runs(OneFile{slab.longer + pos}, slab.length - pos, in_run);
    if (!in_run) last_run_end = slab.base + pos;
  }
}

bool PatchEngine::begin_patch(const char *patch_path, uint64 a_size, uint64 b_size,
                              uint8 *stack_block, size_t stack_block_size) {
  patch_fault = write_fault::none;
  clear_c_library_error();
  output = fopen(patch_path, "wb");
  if (!output) {
    patch_fault = c_library_write_fault(patch_path);
    return false;
  }
  // The patch goes through the writer's slots; when the memory for them is
  // not to be had, through a block on the stack, written on this thread.
  ring = new (std::nothrow) PatchWriter(output);
  if (ring && ring->memory) {
    writer = ring;
    block_start = writer->slot(0);
    block_end = block_start + PatchWriter::slot_size;
  } else {
    writer = nullptr;
    block_start = stack_block;
    block_end = stack_block + stack_block_size;
  }
  block_next = block_start;
  failed = false;
  in_run = false;
  last_run_end = 0;
  patch_size = 0;
  differing_tail = DifferingTail();
  crc = 0xFFFFFFFFu;
  for (uint8 byte : patch_format::magic) write_byte(byte);
  write_varint(a_size);
  write_varint(b_size);
  return true;
}

PatchResult PatchEngine::end_patch(const char *patch_path, uint32 crc_a, uint32 crc_b) {
  if (in_run) write_byte(0); // the run reached the end
  // A patch that fits in one block is written on this thread.
  if (writer && !writer->thread.joinable()) writer = nullptr;
  write_le32(*this, crc_a);
  write_le32(*this, crc_b);
  flush_block(); // crc now covers every byte before the patch checksum
  write_le32(*this, ~crc);
  flush_block();
  if (writer && !writer->finish()) failed = true;
  if (ring && ring->fault != write_fault::none && patch_fault == write_fault::none)
    patch_fault = ring->fault;
  writer = nullptr;
  delete ring;
  ring = nullptr;
  block_start = block_next = block_end = nullptr;
  // A full disk shows up in a write or only when the stream is flushed; an
  // explicit fflush, since fclose of some system libraries drops the error.
  clear_c_library_error();
  bool flushed = fflush(output) == 0;
  if (!flushed) note_write_failure(nullptr);
  clear_c_library_error();
  bool closed = fclose(output) == 0 && flushed;
  if (!closed && !failed) note_write_failure(nullptr);
  output = nullptr;
  if (failed || !closed) {
    remove_file(patch_path); // a regular file only: a patch path may name a device
    return PatchResult::patch_unwritable;
  }
  return PatchResult::ok;
}

// Both files are walked in slabs whose checksums are taken just before their
// walk, so that each file is read from memory once.
PatchResult PatchEngine::create(const char *patch_path, const uint8 *a_data, uint32 a_size,
                                const uint8 *b_data, uint32 b_size) {
  uint8 block[block_size];
  if (!begin_patch(patch_path, a_size, b_size, block, block_size))
    return PatchResult::patch_unwritable;
  uint32 n = std::max(a_size, b_size);
  uint32 crc_a = 0xFFFFFFFFu, crc_b = 0xFFFFFFFFu;
  for (uint64 start = 0; start < n && !failed; start += slab_size) {
    size_t length = size_t(std::min<uint64>(n - start, slab_size));
    size_t a_length = start < a_size ? std::min<size_t>(length, a_size - start) : 0;
    size_t b_length = start < b_size ? std::min<size_t>(length, b_size - start) : 0;
    const uint8 *a = a_length ? a_data + start : nullptr, *b = b_length ? b_data + start : nullptr;
    crc_a = crc32_fold(crc_a, a, a_length);
    crc_b = crc32_fold(crc_b, b, b_length);
    scan_slab({a, b, a_length > b_length ? a : b, std::min(a_length, b_length), length, start});
  }
  return end_patch(patch_path, ~crc_a, ~crc_b);
}

namespace {
ChunkSource *host_chunk_source = nullptr;

// The seam state and checksums of a scan as its bytes carry them, before its hunks.
struct ScannedHeader {
  uint64 start, a_length, b_length, hunks_size, last_run_end;
  uint64 tail_covered, tail_start, tail_covered_before;
  uint32 crc_a, crc_b;
  uint8 in_run;
};
} // namespace

void use_chunk_source(ChunkSource *source) {
  host_chunk_source = source;
}

size_t scanned_chunk_room(size_t length) {
  return sizeof(ScannedHeader) + hunk_room(length);
}

size_t scan_chunk_to_bytes(uint64 start, const uint8 *a, size_t a_length, const uint8 *b,
                           size_t b_length, uint8 *out) {
  ChunkScan scan;
  scan.start = start;
  // The scan only reads the files' bytes.
  scan.a = const_cast<uint8 *>(a);
  scan.b = const_cast<uint8 *>(b);
  scan.a_length = a_length;
  scan.b_length = b_length;
  scan.hunks = out + sizeof(ScannedHeader);
  scan.room = hunk_room(std::max(a_length, b_length));
  PatchEngine::scan_chunk(scan);
  const ScannedHeader header{start,
                             a_length,
                             b_length,
                             scan.hunks_size,
                             scan.last_run_end,
                             scan.differing_tail.covered,
                             scan.differing_tail.start,
                             scan.differing_tail.covered_before,
                             crc32_fold(0, a, a_length),
                             crc32_fold(0, b, b_length),
                             uint8(scan.in_run)};
  std::memcpy(out, &header, sizeof header);
  return sizeof header + scan.hunks_size;
}

bool scan_from_bytes(uint8 *bytes, size_t size, ChunkScan &scan) {
  ScannedHeader header;
  if (size < sizeof header) return false;
  std::memcpy(&header, bytes, sizeof header);
  if (header.hunks_size != size - sizeof header) return false;
  scan.start = header.start;
  scan.a = scan.b = nullptr;
  scan.a_length = size_t(header.a_length);
  scan.b_length = size_t(header.b_length);
  scan.hunks = bytes + sizeof header;
  scan.hunks_size = scan.room = size_t(header.hunks_size);
  scan.crc_a = header.crc_a;
  scan.crc_b = header.crc_b;
  scan.in_run = header.in_run != 0;
  scan.last_run_end = header.last_run_end;
  scan.differing_tail.covered = header.tail_covered;
  scan.differing_tail.start = header.tail_start;
  scan.differing_tail.covered_before = header.tail_covered_before;
  scan.read = true;
  return true;
}

// The chunks are read, checksummed and scanned a few at a time by the
// scanners (or the host's); this thread joins their checksums and hunks in
// order.
Outcome PatchEngine::create(const char *patch_path, InputFile &a_file, InputFile &b_file,
                            const ProgressFunction &progress) noexcept {
  using Kind = FileTrouble::Kind;
  ChunkScanners scanners(a_file, b_file, stream_chunk_size);
  ChunkSource *source = host_chunk_source;
  if (!source) {
    if (!scanners.start(stream_threads)) return {PatchResult::patch_unwritable, {Kind::no_memory}};
    source = &scanners;
  }
  uint8 block[block_size];
  uint64 a_size = a_file.size(), b_size = b_file.size(), n = std::max(a_size, b_size);
  if (!begin_patch(patch_path, a_size, b_size, block, block_size))
    return {PatchResult::patch_unwritable, {Kind::patch_unwritten, patch_fault}};
  bool read_failed = false;
  uint32 crc_a = 0xFFFFFFFFu, crc_b = 0xFFFFFFFFu;
  for (uint64 done = 0; done < n && !failed;) {
    const ChunkScan &scan = source->next();
    const uint64 end = scan.start + std::max(scan.a_length, scan.b_length);
    // A chunk of no positions, or not the next one, is as good as unread.
    if (!scan.read || scan.start != done || end == done) {
      read_failed = true;
      failed = true;
      break;
    }
    crc_a = crc32_shift(crc_a, scan.a_length) ^ scan.crc_a;
    crc_b = crc32_shift(crc_b, scan.b_length) ^ scan.crc_b;
    join_chunk(scan);
    done = end;
    if (progress) progress(done, n);
  }
  PatchResult result = end_patch(patch_path, ~crc_a, ~crc_b);
  if (read_failed) return {result, {Kind::input_unreadable}};
  if (result != PatchResult::ok) return {result, {Kind::patch_unwritten, patch_fault}};
  return {result, {}};
}

// Starting the stretch at `position` instead of `start` gains the positions
// in between and loses twice those of them in hunks; on a tie the earlier
// start stays.
void DifferingTail::consider(uint64 position, uint64 covered_at) {
  if (position - start > 2 * (covered_at - covered_before)) {
    start = position;
    covered_before = covered_at;
  }
}

void DifferingTail::add(uint64 from, uint64 positions) {
  consider(from, covered);
  covered += positions;
}

// A later stretch without hunks has no start to offer: its first position
// may lie past the shorter file's end.
void DifferingTail::join(const DifferingTail &later) {
  if (later.covered) consider(later.start, covered + later.covered_before);
  covered += later.covered;
}
