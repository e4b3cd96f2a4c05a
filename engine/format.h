// The KVT patch format as every reader and writer of a patch takes it: its
// fields, its varint, the walk of its hunks and the rules of its verdict.
#pragma once

#include "system/integers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The engine's result codes. The values are part of the product: the front end
// logs unknown ones as "code = N".
enum class PatchResult : uint32 {
  ok = 0,
  patch_unwritable = 1,
  patch_unreadable = 2,
  patch_invalid = 3,
  input_invalid = 4,
  output_invalid = 5,
  patch_crc32_invalid = 6,
  input_crc32_invalid = 7,
  output_crc32_invalid = 8,
};

namespace patch_format {

const uint8 magic[4] = {'K', 'V', 'T', '1'};
// The CRC-32 of A, of B and of the patch, at the end of every patch.
constexpr size_t trailer_size = 12;
// The magic, two one-byte sizes and the trailer: anything shorter is no patch.
constexpr size_t minimum_size = 18;
// The longest encoding of a 64-bit value.
constexpr size_t longest_varint = 10;

// Writes the varint of value to out (room for longest_varint bytes) and
// returns its length.
size_t encode_varint(uint64 value, uint8 *out);

// Decodes one varint from next(), which gives a byte, or -1 when the bytes run
// out; then the result is false. A value wider than 64 bits is what unsigned
// 64-bit arithmetic leaves of it, so every run of bytes that ends has a value.
template <class Next>
bool decode_varint(Next next, uint64 &value) {
  value = 0;
  uint64 shift = 1;
  for (;;) {
    int x = next();
    if (x < 0) return false;
    value += uint64(x & 0x7F) * shift;
    if (x & 0x80) return true;
    shift <<= 7;
    value += shift;
  }
}

inline uint32 le32(const uint8 *bytes) {
  return uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24;
}

// The magic and the two sizes, each read whole in 64 bits.
struct Header {
  uint64 size_a = 0, size_b = 0;
  uint64 length = 0; // of the magic and sizes: the offset of the first hunk
  // Either file is 4 GiB or more: positions are whole 64-bit values, and do
  // not count modulo 2^32.
  bool wide() const { return size_a > UINT32_MAX || size_b > UINT32_MAX; }
};

// Reads the header of a patch of patch_size bytes from next(), which gives
// the bytes from offset 0 on and -1 at the trailer or when a read fails:
// ok, or patch_invalid when the patch is too short, does not begin with the
// magic or its sizes do not end before the trailer.
template <class Next>
PatchResult read_header(uint64 patch_size, Next next, Header &header) {
  if (patch_size < minimum_size) return PatchResult::patch_invalid;
  for (uint8 expected : magic) {
    if (next() != expected) return PatchResult::patch_invalid;
  }
  uint64 read = sizeof magic;
  auto counted = [&]() -> int {
    int x = next();
    read += x >= 0;
    return x;
  };
  if (!decode_varint(counted, header.size_a) || !decode_varint(counted, header.size_b))
    return PatchResult::patch_invalid;
  header.length = read;
  return PatchResult::ok;
}
// The same over a patch held in memory.
PatchResult read_header(const uint8 *patch, uint64 patch_size, Header &header);

// The three checksums of the trailer, from its 12 bytes.
struct Trailer {
  uint32 crc_a, crc_b, crc_patch;
};
inline Trailer read_trailer(const uint8 *bytes) {
  return {le32(bytes), le32(bytes + 4), le32(bytes + 8)};
}

// The input's size tells the direction: ok with the output's size, or
// input_invalid when the input is of neither size.
PatchResult output_size_for(const Header &header, uint64 input_size, uint64 *output_size);
// Which way the patch went once the input's checksum is known: sizes first,
// and of equal sizes the checksum of A.
inline bool input_was_a(const Header &header, uint64 input_size, uint32 crc_in, uint32 crc_a) {
  return header.size_a != header.size_b ? input_size == header.size_a : crc_in == crc_a;
}

// The sizes and checksums an apply ends with.
struct Sums {
  uint64 size_a, size_b, input_size, output_size;
  uint32 crc_a, crc_b, crc_in, crc_out;
  bool patch_checksum_holds;
};
// The verdict on a patch whose hunks held: the input's checksum, the
// output's, then the patch's own.
PatchResult checksum_verdict(const Sums &sums);

// Why a walk of the hunks stopped before the trailer.
enum class HunkFault {
  none,
  unended_skip, // a skip does not end before the trailer
  unended_run,  // a hunk's data runs into the trailer
  past_2_64,    // a hunk of a wide patch ends at or past 2^64
  stopped,      // the receiver of the data asked to stop
};

// The positions of the hunks as they are read: modulo 2^32 when both files
// are under 4 GiB, whole otherwise.
class Positions {
public:
  explicit Positions(bool wide) : wide_(wide) {}

  // A hunk's skip is read: its first position. False when a wide patch's
  // position passes 2^64.
  bool start(uint64 skip) {
    uint64 first = next_ + skip;
    if (wide_ && first < next_) return false;
    start_ = wide_ ? first : uint32(first);
    return true;
  }
  // Hands place(position, data, n) the n data bytes at `offset` in the
  // current hunk's run, in pieces that do not cross 2^32 when positions wrap.
  // False when a wide position passes 2^64, or when place returns false.
  template <class Place>
  bool place(uint64 offset, const uint8 *data, size_t n, Place &place_bytes) noexcept {
    if (wide_) {
      uint64 first = start_ + offset;
      if (first < start_ || first + n < first) {
        overflowed_ = true;
        return false;
      }
      return place_bytes(first, data, n);
    }
    const uint64 wrap = uint64(1) << 32;
    while (n > 0) {
      uint64 first = (start_ + offset) % wrap;
      size_t piece = size_t(n < wrap - first ? n : wrap - first);
      if (!place_bytes(first, data, piece)) return false;
      data += piece;
      offset += piece;
      n -= piece;
    }
    return true;
  }
  // The hunk's run of `length` data bytes ended; its terminator uses up the
  // position after them. False when a wide hunk's end reaches 2^64.
  bool end(uint64 length) {
    uint64 after = start_ + length + 1;
    if (wide_ && after <= start_) return false;
    next_ = wide_ ? after : uint32(after);
    return true;
  }
  // place returned false because a wide position passed 2^64.
  bool overflowed() const { return overflowed_; }

private:
  bool wide_, overflowed_ = false;
  uint64 start_ = 0, next_ = 0;
};

// Walks the hunks from a source of the patch's bytes between its header and
// its trailer, handing each hunk's data with its positions to
// place(position, data, n), which returns false to stop. The source gives
// `bool span(const uint8 *&data, size_t &n)`: the bytes from where the walk
// is on, at least one, or false at the trailer (or when a read failed, which
// the caller tells apart); and `void take(size_t n)`, which uses up n of them.
// Counts the hunks read whole in *hunks when given. (noexcept, so that a
// place that does not throw is called with no exception handler between it
// and the walk's caller: the page's apply may be suspended inside it.)
template <class Source, class Place>
HunkFault walk_hunks(Source &source, bool wide, Place &&place, uint64 *hunks = nullptr) noexcept {
  Positions positions(wide);
  const uint8 *data;
  size_t n;
  auto next_byte = [&]() -> int {
    if (!source.span(data, n)) return -1;
    int x = *data;
    source.take(1);
    return x;
  };
  while (source.span(data, n)) {
    uint64 skip;
    if (!decode_varint(next_byte, skip)) return HunkFault::unended_skip;
    if (!positions.start(skip)) return HunkFault::past_2_64;
    uint64 length = 0;
    for (;;) {
      if (!source.span(data, n)) return HunkFault::unended_run;
      auto zero = static_cast<const uint8 *>(std::memchr(data, 0, n));
      size_t taken = zero ? size_t(zero - data) : n;
      if (taken && !positions.place(length, data, taken, place))
        return positions.overflowed() ? HunkFault::past_2_64 : HunkFault::stopped;
      length += taken;
      source.take(zero ? taken + 1 : taken);
      if (zero) break;
    }
    if (!positions.end(length)) return HunkFault::past_2_64;
    if (hunks) ++*hunks;
  }
  return HunkFault::none;
}

// The hunk bytes of a patch held in memory, for walk_hunks.
struct BytesSource {
  const uint8 *at, *end; // from the first hunk to the trailer

  bool span(const uint8 *&data, size_t &n) {
    if (at == end) return false;
    data = at;
    n = size_t(end - at);
    return true;
  }
  void take(size_t n) { at += n; }
};

} // namespace patch_format
