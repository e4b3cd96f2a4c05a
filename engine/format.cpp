// The parts of the patch format that are not templates: the varint's
// encoder, the header of a patch in memory, the direction and the verdict.
#include "engine/format.h"

namespace patch_format {

// Base 128, least significant group first; every continuation takes one off
// the remaining value, so that each value has exactly one encoding.
size_t encode_varint(uint64 value, uint8 *out) {
  size_t length = 0;
  for (;;) {
    uint8 low = value & 0x7F;
    value >>= 7;
    if (value == 0) {
      out[length++] = low | 0x80;
      return length;
    }
    out[length++] = low;
    value--;
  }
}

PatchResult read_header(const uint8 *patch, uint64 patch_size, Header &header) {
  const uint8 *p = patch,
              *trailer = patch + (patch_size >= trailer_size ? patch_size - trailer_size : 0);
  return read_header(
      patch_size, [&]() -> int { return p < trailer ? *p++ : -1; }, header);
}

PatchResult output_size_for(const Header &header, uint64 input_size, uint64 *output_size) {
  if (input_size != header.size_a && input_size != header.size_b) return PatchResult::input_invalid;
  *output_size = input_size == header.size_a ? header.size_b : header.size_a;
  return PatchResult::ok;
}

PatchResult checksum_verdict(const Sums &s) {
  if (s.size_a != s.size_b) {
    // The input and the output each have the size of one file, a different one.
    uint32 crc_of_input_file = s.input_size == s.size_a ? s.crc_a : s.crc_b;
    uint32 crc_of_output_file = s.input_size == s.size_a ? s.crc_b : s.crc_a;
    if (s.crc_in != crc_of_input_file) return PatchResult::input_crc32_invalid;
    if (s.crc_out != crc_of_output_file) return PatchResult::output_crc32_invalid;
  } else {
    // Equal sizes do not tell the direction: each file may match either
    // checksum. Once both match one, equal stored checksums leave the input
    // and the output equal, so only a pair of different ones can decide.
    if (s.crc_in != s.crc_a && s.crc_in != s.crc_b) return PatchResult::input_crc32_invalid;
    if (s.crc_out != s.crc_a && s.crc_out != s.crc_b) return PatchResult::output_crc32_invalid;
    if (s.crc_in == s.crc_out && s.crc_a != s.crc_b) return PatchResult::output_crc32_invalid;
  }
  if (!s.patch_checksum_holds) return PatchResult::patch_crc32_invalid;
  return PatchResult::ok;
}

} // namespace patch_format
