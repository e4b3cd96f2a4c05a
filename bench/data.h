// Seeded file pairs of the shapes the benchmarks compare: the same bytes on
// every run and machine.
#pragma once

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

// A with about a thousand small edits and one rewritten mebibyte, as a new
// release of a large file might be.
inline Bytes edited(const Bytes &a, std::uint64_t seed) {
  Bytes b = a;
  Random r(seed);
  std::size_t region = std::min<std::size_t>(b.size() / 4, 1 << 20);
  if (region) r.fill(b.data() + b.size() / 3, region);
  for (int i = 0; i < 1000 && !b.empty(); ++i) {
    std::size_t at = r.next() % b.size(), length = 1 + r.next() % 16;
    for (std::size_t k = at; k < std::min(b.size(), at + length); ++k)
      b[k] = std::uint8_t(r.next());
  }
  return b;
}

// The pairs by name: "edits", "identical", "unrelated", "grown", "shrunk".
// Returns false for an unknown name.
inline bool make_pair(const std::string &shape, std::size_t size, Bytes &a, Bytes &b) {
  a = random_bytes(size, 1);
  if (shape == "edits") {
    b = edited(a, 2);
  } else if (shape == "identical") {
    b = a;
  } else if (shape == "unrelated") {
    b = random_bytes(size, 3);
  } else if (shape == "grown") {
    b = edited(a, 2);
    Bytes tail = random_bytes(size / 16, 4);
    b.insert(b.end(), tail.begin(), tail.end());
  } else if (shape == "shrunk") {
    b = edited(a, 2);
    b.resize(size - size / 16);
  } else {
    return false;
  }
  return true;
}

const char *const shapes[] = {"edits", "identical", "unrelated", "grown", "shrunk"};

} // namespace bench
