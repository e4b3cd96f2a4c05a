// Patch creation and application over the KVT byte format.
#include "engine/patch_engine.h"

#include <algorithm>
#include <filesystem>
#include <new>

namespace {
const uint8 magic[4] = {'K', 'V', 'T', '1'};
const uint32 trailer_size = 12; // CRC-32 of A, of B and of the patch
const uint32 minimum_patch_size = 18;
} // namespace

void PatchEngine::write_byte(uint8 byte) {
  if (fputc(byte, output) == EOF) failed = true;
  crc = crc32_update(crc, byte);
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
  uint64 value = 0;
  uint64 shift = 1;
  for (;;) {
    uint8 x = read_byte();
    if (failed) return value;
    value += (x & 0x7F) * shift;
    if (x & 0x80) return value;
    shift <<= 7;
    value += shift;
  }
}

namespace {
void write_le32(PatchEngine &engine, uint32 value) {
  for (int i = 0; i < 4; ++i) engine.write_byte(uint8(value >> (8 * i)));
}
// Only a file of our making is removed: a patch path may name a device.
void remove_if_regular_file(const char *path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)))
    std::filesystem::remove(path, ec);
}
uint32 read_le32(PatchEngine &engine) {
  uint32 value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32(engine.read_byte()) << (8 * i);
  return value;
}
} // namespace

PatchResult PatchEngine::create(const char *patch_path, const uint8 *a_data, uint32 a_size,
                                const uint8 *b_data, uint32 b_size) {
  output = fopen(patch_path, "wb");
  if (!output) return PatchResult::patch_unwritable;
  failed = false;
  crc = 0xFFFFFFFFu;
  uint32 crc_a = crc32(a_data, a_size);
  uint32 crc_b = crc32(b_data, b_size);
  for (uint8 byte : magic) write_byte(byte);
  write_varint(a_size);
  write_varint(b_size);

  // d(p) = a(p) XOR b(p), both files zero-extended to the longer one.
  uint32 n = std::max(a_size, b_size);
  auto d = [&](uint32 p) -> uint8 {
    return (p < a_size ? a_data[p] : 0) ^ (p < b_size ? b_data[p] : 0);
  };
  uint32 pos = 0, last = 0;
  while (pos < n && !failed) {
    if (d(pos) == 0) {
      pos++;
      continue;
    }
    write_varint(pos - last);
    write_byte(d(pos++));
    // The hunk ends with the first agreeing position's zero, or at n.
    for (;;) {
      if (pos >= n) {
        write_byte(0);
        break;
      }
      uint8 x = d(pos++);
      write_byte(x);
      if (x == 0) break;
    }
    last = pos;
  }

  write_le32(*this, crc_a);
  write_le32(*this, crc_b);
  write_le32(*this, ~crc);
  // A full disk shows up in fputc or only when fclose flushes the last block.
  bool closed = fclose(output) == 0;
  if (failed || !closed) {
    remove_if_regular_file(patch_path);
    return PatchResult::patch_unwritable;
  }
  return PatchResult::ok;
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
  uint32 common = std::min(input_size, out_size);
  std::copy(input, input + common, out);
  std::fill(out + common, out + out_size, 0);

  // Positions wrap modulo 2^32; data at or past the output's end is skipped.
  uint32 pos = 0;
  while (cursor < trailer && !failed) {
    pos += uint32(read_varint());
    for (;;) {
      uint8 x = read_byte();
      if (x != 0 && pos < out_size) out[pos] = x ^ (pos < input_size ? input[pos] : 0);
      pos++;
      if (x == 0) break;
    }
  }
  if (failed) {
    delete[] out;
    return PatchResult::patch_invalid;
  }

  read_limit = patch + patch_size;
  uint32 crc_a = read_le32(*this);
  uint32 crc_b = read_le32(*this);
  uint32 computed_patch_crc = ~crc;
  uint32 stored_patch_crc = read_le32(*this);
  uint32 crc_in = crc32(input, input_size);
  uint32 crc_out = crc32(out, out_size);
  *output = out;
  *output_size = out_size;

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
