// The KVT patch engine: the patch format, patch creation and patch application,
// working on plain byte buffers. It depends on nothing but the C++ library.
#pragma once

#include <cstdint>
#include <cstdio>

using uint8 = std::uint8_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;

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

// One step of the standard CRC-32 register (reflected polynomial 0xEDB88320).
uint32 crc32_update(uint32 crc, uint8 byte);
// The standard CRC-32 of a whole buffer; 0 for an empty one.
uint32 crc32(const uint8 *data, uint32 size);

// Carries one operation's state: the patch being written, the running CRC-32
// of the patch bytes, and the read position in the patch being applied.
struct PatchEngine {
  FILE *output = nullptr;
  uint32 crc = 0;
  const uint8 *cursor = nullptr;

  void write_byte(uint8 byte);
  uint8 read_byte();
  void write_varint(uint64 value);
  uint64 read_varint();

  PatchResult create(const char *patch_path, const uint8 *a_data, uint32 a_size,
                     const uint8 *b_data, uint32 b_size);
  PatchResult apply(const uint8 *patch, uint32 patch_size, const uint8 *input, uint32 input_size,
                    uint8 **output, uint32 *output_size);
};
