// Patch creation and application over the KVT byte format.
#include "engine/patch_engine.h"
#include "engine/crc32_fold.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
const uint8 magic[4] = {'K', 'V', 'T', '1'};
const uint32 trailer_size = 12; // CRC-32 of A, of B and of the patch
const uint32 minimum_patch_size = 18;
const size_t block_size = 64 * 1024;
// Create walks the files in slabs of this many positions, small enough that a
// slab of both files stays in the cache from its checksums to its scan.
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
// dst = a XOR b over n bytes, a word at a time.
void xor_bytes(uint8 *dst, const uint8 *a, const uint8 *b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    Word w = load_word(a + i) ^ load_word(b + i);
    std::memcpy(dst + i, &w, sizeof w);
  }
  for (; i < n; ++i) dst[i] = a[i] ^ b[i];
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

// Positions below `common` compare both files; from there to `n` the longer
// file is compared with zeros.
struct Files {
  const uint8 *a, *b, *longer;
  uint32 common, n;

  // The first position q, pos <= q < limit, where the files differ, or limit.
  uint32 next_difference(uint32 pos, uint32 limit) const {
    uint32 common_end = std::min(common, limit);
    if (pos < common_end) {
      uint32 q = pos + uint32(first_nonzero(TwoFiles{a + pos, b + pos}, common_end - pos));
      if (q < common_end) return q;
      pos = common_end;
    }
    return pos + uint32(first_nonzero(OneFile{longer + pos}, limit - pos));
  }
};

// Only a file of our making is removed: a patch path may name a device.
void remove_if_regular_file(const char *path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)))
    std::filesystem::remove(path, ec);
}

void write_le32(PatchEngine &engine, uint32 value) {
  for (int i = 0; i < 4; ++i) engine.write_byte(uint8(value >> (8 * i)));
}
uint32 read_le32(PatchEngine &engine) {
  uint32 value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32(engine.read_byte()) << (8 * i);
  return value;
}

// Decodes one varint from next(), which gives a byte, or -1 when the bytes run
// out; then the result is false. Wraps modulo 2^64 like its encoder's inverse.
template <class Next>
bool decode_varint(Next next, uint64 &value) {
  value = 0;
  uint64 shift = 1;
  for (;;) {
    int x = next();
    if (x < 0) return false;
    value += (x & 0x7F) * shift;
    if (x & 0x80) return true;
    shift <<= 7;
    value += shift;
  }
}

// The output being built: each byte is the input's byte at its position (0
// past the input's end) unless a run sets it. Bytes are given their input
// value only just before a run passes them, so that in a well-formed patch
// every output byte is written once.
struct Output {
  uint8 *bytes;
  uint32 size;
  const uint8 *input;
  uint32 input_size;
  uint64 ready = 0; // the bytes below are set

  void fill_to(uint64 end) {
    end = std::min<uint64>(end, size);
    if (end <= ready) return;
    uint64 copy_end = std::min<uint64>(end, input_size);
    if (ready < copy_end) std::memcpy(bytes + ready, input + ready, size_t(copy_end - ready));
    ready = std::max(ready, copy_end);
    std::memset(bytes + ready, 0, size_t(end - ready));
    ready = end;
  }

  // Sets bytes [start, start + length) from the data, the input byte at each
  // position XORed in; positions at or past the end are skipped.
  // start + length does not pass 2^32.
  void place_run(uint64 start, const uint8 *data, uint64 length) {
    if (start >= size) return;
    length = std::min<uint64>(length, size - start);
    fill_to(start);
    uint64 over_input = start < input_size ? std::min<uint64>(length, input_size - start) : 0;
    if (over_input) xor_bytes(bytes + start, data, input + start, size_t(over_input));
    std::memcpy(bytes + start + over_input, data + over_input, size_t(length - over_input));
    ready = std::max(ready, start + length);
  }
};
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
      bool ok = skip || fwrite(bytes, 1, size, file) == size;
      lock.lock();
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

void PatchEngine::write_byte(uint8 byte) {
  if (block_start) {
    if (block_next == block_end) flush_block();
    *block_next++ = byte;
    return;
  }
  if (fputc(byte, output) == EOF) failed = true;
  crc = crc32_update(crc, byte);
}

void PatchEngine::flush_block() {
  size_t used = size_t(block_next - block_start);
  crc = crc32_fold(crc, block_start, used);
  if (writer && !writer->thread.joinable() && !writer->start()) writer = nullptr;
  if (writer) {
    block_start = writer->hand_over(used, &failed);
    block_end = block_start + PatchWriter::slot_size;
  } else if (used && fwrite(block_start, 1, used, output) != used) {
    failed = true;
  }
  block_next = block_start;
}

template <class D>
size_t PatchEngine::write_runs(D d, size_t n, bool &in_run) {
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
      in_run = false;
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

// Base 128, least significant group first; every continuation takes one off
// the remaining value, so that each value has exactly one encoding.
void PatchEngine::write_varint(uint64 value) {
  for (;;) {
    uint8 low = value & 0x7F;
    value >>= 7;
    if (value == 0) {
      write_byte(low | 0x80);
      return;
    }
    write_byte(low);
    value--;
  }
}

uint64 PatchEngine::read_varint() {
  uint64 value;
  decode_varint(
      [this]() -> int {
        uint8 x = read_byte();
        return failed ? -1 : x;
      },
      value);
  return value;
}

PatchResult PatchEngine::create(const char *patch_path, const uint8 *a_data, uint32 a_size,
                                const uint8 *b_data, uint32 b_size) {
  output = fopen(patch_path, "wb");
  if (!output) return PatchResult::patch_unwritable;
  // The patch goes through the writer's slots; when the memory for them is
  // not to be had, through a block on the stack, written on this thread.
  PatchWriter patch_writer(output);
  uint8 block[block_size];
  if (patch_writer.memory) {
    writer = &patch_writer;
    block_start = patch_writer.slot(0);
    block_end = block_start + PatchWriter::slot_size;
  } else {
    writer = nullptr;
    block_start = block;
    block_end = block + block_size;
  }
  block_next = block_start;
  failed = false;
  crc = 0xFFFFFFFFu;
  for (uint8 byte : magic) write_byte(byte);
  write_varint(a_size);
  write_varint(b_size);

  // A hunk runs from a differing position to the next agreeing one, whose zero
  // difference is the terminator, or to n, where a zero is written for n.
  // Each slab's checksums are taken just before its walk, so that each file
  // is read from memory once.
  const Files files{a_data, b_data, a_size > b_size ? a_data : b_data, std::min(a_size, b_size),
                    std::max(a_size, b_size)};
  uint32 crc_a = 0xFFFFFFFFu, crc_b = 0xFFFFFFFFu;
  uint32 pos = 0, last = 0;
  bool in_run = false;
  for (uint64 slab = 0; slab < files.n && !failed; slab += slab_size) {
    uint32 slab_end = uint32(std::min<uint64>(files.n, slab + slab_size));
    if (slab < a_size) crc_a = crc32_fold(crc_a, a_data + slab, std::min(slab_end, a_size) - slab);
    if (slab < b_size) crc_b = crc32_fold(crc_b, b_data + slab, std::min(slab_end, b_size) - slab);
    while (pos < slab_end) {
      if (!in_run) {
        pos = files.next_difference(pos, slab_end);
        if (pos == slab_end) break;
        write_varint(pos - last);
        in_run = true;
      }
      uint32 common_end = std::min(files.common, slab_end);
      if (pos < common_end)
        pos += uint32(write_runs(TwoFiles{a_data + pos, b_data + pos}, common_end - pos, in_run));
      // A run that reaches the end of the shorter file goes on in the longer
      // one; one that reaches the slab's end goes on in the next slab.
      if (in_run && pos < slab_end)
        pos += uint32(write_runs(OneFile{files.longer + pos}, slab_end - pos, in_run));
      if (!in_run) last = pos;
    }
  }
  if (in_run) write_byte(0); // the run reached n
  // A patch that fits in one block is written on this thread.
  if (writer && !writer->thread.joinable()) writer = nullptr;
  crc_a = ~crc_a;
  crc_b = ~crc_b;

  write_le32(*this, crc_a);
  write_le32(*this, crc_b);
  flush_block(); // crc now covers every byte before the patch checksum
  write_le32(*this, ~crc);
  flush_block();
  if (writer && !writer->finish()) failed = true;
  writer = nullptr;
  block_start = block_next = block_end = nullptr;
  // A full disk shows up in a write or only when the stream is flushed; an
  // explicit fflush, since fclose of some system libraries drops the error.
  bool flushed = fflush(output) == 0;
  bool closed = fclose(output) == 0 && flushed;
  if (failed || !closed) {
    remove_if_regular_file(patch_path);
    return PatchResult::patch_unwritable;
  }
  return PatchResult::ok;
}

bool patch_checksum_holds(const uint8 *patch, uint32 patch_size) {
  if (patch_size < minimum_patch_size) return false;
  const uint8 *stored = patch + patch_size - 4;
  uint32 value = uint32(stored[0]) | uint32(stored[1]) << 8 | uint32(stored[2]) << 16 |
                 uint32(stored[3]) << 24;
  return crc32(patch, patch_size - 4) == value;
}

bool read_patch_sizes(const uint8 *patch, uint32 patch_size, uint32 *size_a, uint32 *size_b) {
  if (patch_size < minimum_patch_size || std::memcmp(patch, magic, sizeof magic) != 0) return false;
  const uint8 *p = patch + sizeof magic, *end = patch + patch_size - trailer_size;
  auto next = [&]() -> int { return p < end ? *p++ : -1; };
  uint64 a, b;
  if (!decode_varint(next, a) || !decode_varint(next, b)) return false;
  *size_a = uint32(a);
  *size_b = uint32(b);
  return true;
}

PatchResult PatchEngine::apply(const uint8 *patch, uint32 patch_size, const uint8 *input,
                               uint32 input_size, uint8 **output, uint32 *output_size) {
  if (patch_size < minimum_patch_size) return PatchResult::patch_invalid;
  const uint8 *trailer = patch + patch_size - trailer_size;
  cursor = patch;
  crc = 0xFFFFFFFFu;
  failed = false;
  // Sizes and hunks must end exactly where the trailer begins.
  read_limit = trailer;
  for (uint8 byte : magic) {
    if (read_byte() != byte) return PatchResult::patch_invalid;
  }
  uint32 size_a = uint32(read_varint());
  uint32 size_b = uint32(read_varint());
  if (failed) return PatchResult::patch_invalid;
  if (input_size != size_a && input_size != size_b) return PatchResult::input_invalid;
  uint32 out_size = input_size == size_a ? size_b : size_a;

  uint8 *out = new (std::nothrow) uint8[out_size];
  if (!out) return PatchResult::output_invalid;
  Output built{out, out_size, input, input_size};

  // The hunks are folded into crc in one pass once their structure has held.
  // Positions wrap modulo 2^32, so a run may continue at position 0.
  const uint8 *hunks = cursor, *p = cursor;
  uint32 pos = 0;
  bool intact = true;
  while (p < trailer) {
    uint64 skip;
    intact = decode_varint([&]() -> int { return p < trailer ? *p++ : -1; }, skip);
    pos += uint32(skip);
    auto zero = static_cast<const uint8 *>(std::memchr(p, 0, size_t(trailer - p)));
    intact = intact && zero;
    if (!intact) break;
    uint64 length = uint64(zero - p);
    uint64 before_wrap = std::min<uint64>(length, (uint64(1) << 32) - pos);
    built.place_run(pos, p, before_wrap);
    built.place_run(0, p + before_wrap, length - before_wrap);
    p = zero + 1;
    pos += uint32(length) + 1; // the terminator uses up a position too
  }
  if (!intact) {
    delete[] out;
    return PatchResult::patch_invalid;
  }
  built.fill_to(out_size);
  crc = crc32_fold(crc, hunks, size_t(trailer - hunks));
  cursor = trailer;

  read_limit = patch + patch_size;
  uint32 crc_a = read_le32(*this);
  uint32 crc_b = read_le32(*this);
  uint32 computed_patch_crc = ~crc;
  uint32 stored_patch_crc = read_le32(*this);
  uint32 crc_in = crc32(input, input_size);
  uint32 crc_out = crc32(out, out_size);
  *output = out;
  *output_size = out_size;
  // Equal sizes leave the direction to the checksums.
  input_was_a = size_a != size_b ? input_size == size_a : crc_in == crc_a;

  if (size_a != size_b) {
    if (input_size == size_a && crc_in != crc_a) return PatchResult::input_crc32_invalid;
    if (input_size == size_b && crc_in != crc_b) return PatchResult::input_crc32_invalid;
    if (out_size == size_a && crc_out != crc_a) return PatchResult::output_crc32_invalid;
    if (out_size == size_b && crc_out != crc_b) return PatchResult::output_crc32_invalid;
  } else {
    // Equal sizes do not tell the direction: each file may match either checksum.
    if (crc_in != crc_a && crc_in != crc_b) return PatchResult::input_crc32_invalid;
    if (crc_out != crc_a && crc_out != crc_b) return PatchResult::output_crc32_invalid;
    if (crc_in == crc_out && crc_a != crc_b) return PatchResult::output_crc32_invalid;
    if (crc_in != crc_out && crc_a == crc_b) return PatchResult::output_crc32_invalid;
  }
  if (computed_patch_crc != stored_patch_crc) return PatchResult::patch_crc32_invalid;
  return PatchResult::ok;
}
