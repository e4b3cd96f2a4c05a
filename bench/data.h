// Seeded file pairs of the shapes the benchmarks compare: the same bytes on
// every run and machine. A file is made in order, a piece at a time, so that
// files larger than memory can be written; make_pair gives a small pair whole.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

using Bytes = std::vector<std::uint8_t>;

// xorshift64*: fast, seedable, good enough for data that must not compress.
struct Random {
  std::uint64_t state;
  explicit Random(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull | 1) {}
  std::uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
  }
  // One word per eight bytes and one per byte left over: pieces whose sizes
  // are multiples of eight give the bytes of one fill of their sum.
  void fill(std::uint8_t *p, std::size_t n) {
    for (; n >= 8; p += 8, n -= 8) {
      std::uint64_t w = next();
      std::memcpy(p, &w, 8);
    }
    for (; n; --n) *p++ = std::uint8_t(next());
  }
};

inline Bytes random_bytes(std::size_t n, std::uint64_t seed) {
  Bytes out(n);
  Random(seed).fill(out.data(), n);
  return out;
}

// Bytes laid over a file at a position.
struct Patch {
  std::uint64_t at;
  Bytes bytes;
};

// About a thousand small edits and one rewritten mebibyte over a file of
// `size` bytes, as a new release of a large file might have; later ones
// overwrite earlier ones.
inline std::vector<Patch> edits(std::uint64_t size, std::uint64_t seed) {
  std::vector<Patch> out;
  Random r(seed);
  std::uint64_t region = std::min<std::uint64_t>(size / 4, 1 << 20);
  if (region) {
    out.push_back({size / 3, Bytes(region)});
    r.fill(out.back().bytes.data(), region);
  }
  for (int i = 0; i < 1000 && size; ++i) {
    std::uint64_t at = r.next() % size, length = 1 + r.next() % 16;
    Patch p{at, Bytes(std::min(size, at + length) - at)};
    for (std::uint8_t &x : p.bytes) x = std::uint8_t(r.next());
    out.push_back(std::move(p));
  }
  return out;
}

// One file of a pair of the shapes "edits", "identical", "unrelated",
// "grown" and "shrunk", for a pair of `size` bytes (a multiple of eight).
// A is random; B is A edited, A itself, other random bytes, A edited with
// size / 16 random bytes more, or A edited and cut short by size / 16.
class FileStream {
public:
  // `which` is 'a' or 'b'; valid() is false for an unknown shape.
  FileStream(const std::string &shape, std::uint64_t size, char which)
      : base_(which == 'b' && shape == "unrelated" ? 3 : 1), tail_(4), common_(size) {
    bool edited = shape == "edits" || shape == "grown" || shape == "shrunk";
    valid_ = edited || shape == "identical" || shape == "unrelated";
    length_ = size;
    if (which != 'b') return;
    if (edited) edits_ = edits(size, 2);
    if (shape == "grown") length_ = size + size / 16;
    if (shape == "shrunk") length_ = common_ = size - size / 16;
  }
  bool valid() const { return valid_; }
  std::uint64_t size() const { return length_; }

  // The next n bytes of the file (n a multiple of eight but at its end).
  void fill(std::uint8_t *p, std::size_t n) {
    std::uint64_t start = position_;
    std::size_t own = std::size_t(std::min<std::uint64_t>(n, common_ > start ? common_ - start : 0));
    base_.fill(p, own);
    tail_.fill(p + own, n - own);
    for (const Patch &e : edits_) {
      std::uint64_t from = std::max(e.at, start);
      std::uint64_t to = std::min({e.at + e.bytes.size(), start + n, common_});
      if (from < to) std::memcpy(p + (from - start), e.bytes.data() + (from - e.at), to - from);
    }
    position_ += n;
  }

private:
  Random base_, tail_;
  std::uint64_t common_; // bytes of the base stream, the rest from the tail's
  std::uint64_t length_ = 0, position_ = 0;
  std::vector<Patch> edits_;
  bool valid_ = false;
};

// A small pair whole. Returns false for an unknown name.
inline bool make_pair(const std::string &shape, std::size_t size, Bytes &a, Bytes &b) {
  FileStream sa(shape, size, 'a'), sb(shape, size, 'b');
  if (!sa.valid()) return false;
  a.resize(std::size_t(sa.size()));
  b.resize(std::size_t(sb.size()));
  sa.fill(a.data(), a.size());
  sb.fill(b.data(), b.size());
  return true;
}

const char *const shapes[] = {"edits", "identical", "unrelated", "grown", "shrunk"};

} // namespace bench
