// CRC-32 by carry-less multiplication: the data is folded 64 bytes at a time
// into four 128-bit lanes (or 128 bytes at a time into four 256-bit lanes),
// the lanes into one, and the last 16 bytes of the fold together with the tail
// go through the table.
#include "engine/crc32_fold.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>

namespace {

// x^n mod P in the register's bit order (x^0 is bit 31).
constexpr uint32 x_power(uint32 n) {
  uint32 r = 0x80000000u;
  for (uint32 i = 0; i < n; ++i) r = (r >> 1) ^ ((r & 1) ? 0xEDB88320u : 0);
  return r;
}

// Moving a 128-bit lane d bits further multiplies its first 64 bits by x^(d+64)
// and its last 64 bits by x^d. The carry-less product of two bit-reversed
// operands comes out one degree short, hence the exponents one lower.
#define FOLD_CONSTANTS(d) _mm_set_epi32(int(x_power((d)-1)), 0, int(x_power((d) + 63)), 0)

__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i lane, __m128i constants) {
  return _mm_xor_si128(_mm_clmulepi64_si128(lane, constants, 0x00),
                       _mm_clmulepi64_si128(lane, constants, 0x11));
}

__attribute__((target("sse2"))) inline __m128i load(const uint8 *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

__attribute__((target("avx2,vpclmulqdq"))) inline __m256i fold(__m256i lane, __m256i constants) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(lane, constants, 0x00),
                          _mm256_clmulepi64_epi128(lane, constants, 0x11));
}

__attribute__((target("avx2"))) inline __m256i load256(const uint8 *p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

// Folds the remaining 16-byte blocks into x, then the last 16 bytes of the
// fold and the tail through the table.
__attribute__((target("pclmul,sse2"))) uint32 finish(__m128i x, const uint8 *data, size_t size) {
  const __m128i by_128 = FOLD_CONSTANTS(128);
  while (size >= 16) {
    x = _mm_xor_si128(fold(x, by_128), load(data));
    data += 16;
    size -= 16;
  }
  alignas(16) uint8 last[16];
  _mm_store_si128(reinterpret_cast<__m128i *>(last), x);
  return crc32_fold_slice16(crc32_fold_slice16(0, last, 16), data, size);
}

struct Features {
  bool clmul = false, vpclmul = false;
  Features() {
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return;
    clmul = (ecx & bit_PCLMUL) && (edx & bit_SSE2);
    bool os_saves_ymm = false;
    if ((ecx & bit_OSXSAVE) && (ecx & bit_AVX)) {
      unsigned xcr0_low, xcr0_high;
      __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
      os_saves_ymm = (xcr0_low & 6) == 6;
    }
    if (os_saves_ymm && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
      vpclmul = clmul && (ebx & bit_AVX2) && (ecx & bit_VPCLMULQDQ);
  }
};
const Features &features() {
  static const Features f;
  return f;
}

} // namespace

bool crc32_clmul_available() {
  return features().clmul;
}
bool crc32_vpclmul_available() {
  return features().vpclmul;
}

__attribute__((target("avx2,vpclmulqdq,pclmul"))) uint32
crc32_fold_vpclmul(uint32 reg, const uint8 *data, size_t size) {
  if (size < 256) return crc32_fold_clmul(reg, data, size);
  const __m256i by_1024 = _mm256_broadcastsi128_si256(FOLD_CONSTANTS(1024));
  const __m256i by_256 = _mm256_broadcastsi128_si256(FOLD_CONSTANTS(256));
  __m256i y0 = _mm256_xor_si256(load256(data), _mm256_zextsi128_si256(_mm_cvtsi32_si128(int(reg))));
  __m256i y1 = load256(data + 32), y2 = load256(data + 64), y3 = load256(data + 96);
  data += 128;
  size -= 128;
  while (size >= 128) {
    y0 = _mm256_xor_si256(fold(y0, by_1024), load256(data));
    y1 = _mm256_xor_si256(fold(y1, by_1024), load256(data + 32));
    y2 = _mm256_xor_si256(fold(y2, by_1024), load256(data + 64));
    y3 = _mm256_xor_si256(fold(y3, by_1024), load256(data + 96));
    data += 128;
    size -= 128;
  }
  __m256i y = _mm256_xor_si256(fold(y0, by_256), y1);
  y = _mm256_xor_si256(fold(y, by_256), y2);
  y = _mm256_xor_si256(fold(y, by_256), y3);
  __m128i x = _mm_xor_si128(fold(_mm256_castsi256_si128(y), FOLD_CONSTANTS(128)),
                            _mm256_extracti128_si256(y, 1));
  return finish(x, data, size);
}

__attribute__((target("pclmul,sse2"))) uint32 crc32_fold_clmul(uint32 reg, const uint8 *data,
                                                               size_t size) {
  if (size < 64) return crc32_fold_slice16(reg, data, size);
  const __m128i by_512 = FOLD_CONSTANTS(512), by_128 = FOLD_CONSTANTS(128);
  // The register continues into the first four bytes.
  __m128i x0 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(int(reg)));
  __m128i x1 = load(data + 16), x2 = load(data + 32), x3 = load(data + 48);
  data += 64;
  size -= 64;
  while (size >= 64) {
    x0 = _mm_xor_si128(fold(x0, by_512), load(data));
    x1 = _mm_xor_si128(fold(x1, by_512), load(data + 16));
    x2 = _mm_xor_si128(fold(x2, by_512), load(data + 32));
    x3 = _mm_xor_si128(fold(x3, by_512), load(data + 48));
    data += 64;
    size -= 64;
  }
  __m128i x = _mm_xor_si128(fold(x0, by_128), x1);
  x = _mm_xor_si128(fold(x, by_128), x2);
  x = _mm_xor_si128(fold(x, by_128), x3);
  return finish(x, data, size);
}

#else

bool crc32_clmul_available() {
  return false;
}
uint32 crc32_fold_clmul(uint32 reg, const uint8 *data, size_t size) {
  return crc32_fold_slice16(reg, data, size);
}
bool crc32_vpclmul_available() {
  return false;
}
uint32 crc32_fold_vpclmul(uint32 reg, const uint8 *data, size_t size) {
  return crc32_fold_slice16(reg, data, size);
}

#endif
