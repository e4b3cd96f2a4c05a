// CRC-32 by carry-less multiplication: the data is folded 64 bytes at a time
// into four 128-bit lanes, the lanes into one, and the last 16 bytes of the
// fold together with the tail go through the table.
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

} // namespace

bool crc32_clmul_available() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (ecx & bit_PCLMUL) && (edx & bit_SSE2);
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
  while (size >= 16) {
    x = _mm_xor_si128(fold(x, by_128), load(data));
    data += 16;
    size -= 16;
  }
  alignas(16) uint8 last[16];
  _mm_store_si128(reinterpret_cast<__m128i *>(last), x);
  return crc32_fold_slice16(crc32_fold_slice16(0, last, 16), data, size);
}

#else

bool crc32_clmul_available() {
  return false;
}
uint32 crc32_fold_clmul(uint32 reg, const uint8 *data, size_t size) {
  return crc32_fold_slice16(reg, data, size);
}

#endif
