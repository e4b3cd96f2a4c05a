// The CRC-32 register carried over a block of bytes, in one implementation per
// processor feature, and the choice among them made once at run time.
#pragma once

#include "engine/patch_engine.h"

#include <cstddef>

// Continues the CRC-32 register reg (not complemented) over size bytes.
// crc32(data, size) == ~crc32_fold(0xFFFFFFFF, data, size).
uint32 crc32_fold(uint32 reg, const uint8 *data, size_t size);

// The register carried over size zero bytes, in a few dozen steps whatever
// the size. The register is linear in its bytes, so that pieces checksummed
// apart join: crc32_fold(reg, data, size) ==
// crc32_shift(reg, size) ^ crc32_fold(0, data, size).
uint32 crc32_shift(uint32 reg, uint64 size);

using Crc32Fold = uint32 (*)(uint32 reg, const uint8 *data, size_t size);

struct Crc32Variant {
  const char *name;
  Crc32Fold fold;
};

// The variants this processor can run, the one-byte table first and the one
// crc32_fold uses last. Tests run every one against the table; benchmarks
// time them side by side.
const Crc32Variant *crc32_variants(size_t *count);

// Building blocks shared by the variants.
uint32 crc32_fold_bytewise(uint32 reg, const uint8 *data, size_t size);
uint32 crc32_fold_slice16(uint32 reg, const uint8 *data, size_t size);
// Carry-less multiplication folding on 128-bit lanes; only callable where
// crc32_clmul_available().
bool crc32_clmul_available();
uint32 crc32_fold_clmul(uint32 reg, const uint8 *data, size_t size);
// The same on 256-bit lanes; only callable where crc32_vpclmul_available().
bool crc32_vpclmul_available();
uint32 crc32_fold_vpclmul(uint32 reg, const uint8 *data, size_t size);
