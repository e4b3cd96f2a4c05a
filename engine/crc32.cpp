// CRC-32 by table: one byte per step, or sixteen bytes per step through
// sixteen derived tables; and the run-time choice of the fastest variant.
#include "engine/crc32_fold.h"

#include <cstring>

namespace {

struct Tables {
  uint32 t[16][256];
};

// t[0] is the classic one-byte table; t[k][i] is the register contribution of
// byte value i followed by k zero bytes, so sixteen bytes combine in one step.
constexpr Tables make_tables() {
  Tables tables{};
  for (uint32 i = 0; i < 256; ++i) {
    uint32 c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables.t[0][i] = c;
  }
  for (int k = 1; k < 16; ++k) {
    for (uint32 i = 0; i < 256; ++i) {
      uint32 prev = tables.t[k - 1][i];
      tables.t[k][i] = (prev >> 8) ^ tables.t[0][prev & 0xFF];
    }
  }
  return tables;
}

constexpr Tables tables = make_tables();
constexpr const uint32 *table = tables.t[0];

// The product of two polynomials modulo the CRC polynomial, in the register's
// bit order (x^0 is bit 31): b times each term of a, from x^0 up.
constexpr uint32 multiply(uint32 a, uint32 b) {
  uint32 product = 0;
  for (uint32 term = 0x80000000u; term; term >>= 1) {
    if (a & term) product ^= b;
    b = (b >> 1) ^ ((b & 1) ? 0xEDB88320u : 0); // b times x
  }
  return product;
}

// x^(8 * 2^k) for each bit k of a size: x^8, x^16, x^32, ...
struct Powers {
  uint32 p[64];
};
constexpr Powers make_powers() {
  Powers powers{};
  powers.p[0] = 0x00800000u;
  for (int k = 1; k < 64; ++k) powers.p[k] = multiply(powers.p[k - 1], powers.p[k - 1]);
  return powers;
}
constexpr Powers powers = make_powers();

inline uint32 load_le32(const uint8 *p) {
  return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

} // namespace

uint32 crc32_update(uint32 crc, uint8 byte) {
  return (crc >> 8) ^ table[(crc ^ byte) & 0xFF];
}

// A zero byte multiplies the register by x^8: size of them by x^(8 size),
// the product of the powers of the bits of size, one multiplication for each
// bit set (the apply into a clone joins thousands of pieces this way).
uint32 crc32_shift(uint32 reg, uint64 size) {
  for (int k = 0; size; size >>= 1, ++k) {
    if (size & 1) reg = multiply(reg, powers.p[k]);
  }
  return reg;
}

uint32 crc32_fold_bytewise(uint32 reg, const uint8 *data, size_t size) {
  for (size_t i = 0; i < size; ++i) reg = (reg >> 8) ^ table[(reg ^ data[i]) & 0xFF];
  return reg;
}

uint32 crc32_fold_slice16(uint32 reg, const uint8 *data, size_t size) {
  const auto &t = tables.t;
  while (size >= 16) {
    uint32 w0 = load_le32(data) ^ reg, w1 = load_le32(data + 4), w2 = load_le32(data + 8),
           w3 = load_le32(data + 12);
    reg = t[15][w0 & 0xFF] ^ t[14][(w0 >> 8) & 0xFF] ^ t[13][(w0 >> 16) & 0xFF] ^ t[12][w0 >> 24] ^
          t[11][w1 & 0xFF] ^ t[10][(w1 >> 8) & 0xFF] ^ t[9][(w1 >> 16) & 0xFF] ^ t[8][w1 >> 24] ^
          t[7][w2 & 0xFF] ^ t[6][(w2 >> 8) & 0xFF] ^ t[5][(w2 >> 16) & 0xFF] ^ t[4][w2 >> 24] ^
          t[3][w3 & 0xFF] ^ t[2][(w3 >> 8) & 0xFF] ^ t[1][(w3 >> 16) & 0xFF] ^ t[0][w3 >> 24];
    data += 16;
    size -= 16;
  }
  return crc32_fold_bytewise(reg, data, size);
}

const Crc32Variant *crc32_variants(size_t *count) {
  static const Crc32Variant all[] = {
      {"bytewise", crc32_fold_bytewise},
      {"slice16", crc32_fold_slice16},
      {"clmul", crc32_fold_clmul},
      {"vpclmul", crc32_fold_vpclmul},
  };
  static const size_t available = crc32_vpclmul_available() ? 4 : crc32_clmul_available() ? 3 : 2;
  *count = available;
  return all;
}

uint32 crc32_fold(uint32 reg, const uint8 *data, size_t size) {
  static const Crc32Fold best = [] {
    size_t count;
    return crc32_variants(&count)[count - 1].fold;
  }();
  return best(reg, data, size);
}

uint32 crc32(const uint8 *data, uint32 size) {
  return ~crc32_fold(0xFFFFFFFFu, data, size);
}
