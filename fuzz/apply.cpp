// PatchEngine::apply on a patch and an input taken from the fuzz data.
//
// Data layout: two bytes (little end first) give the input's length, then the
// input, then the patch, which runs to the end of the data. Patch and input
// each get a heap block of exactly their size, so a read one byte past either
// is caught.
//
// A patch that declares sizes above a small cap is passed over: the fuzzer is
// to explore parsing, not the allocation of gigabytes. Whenever the engine
// builds an output, output and verdict are checked against a plain reading
// of the format, and a clean result must apply cleanly back.
#include "engine/patch_engine.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const uint32 size_cap = 1u << 20;

// The varint at data[*at] by the format's decoder, or false when it runs off
// the end.
bool read_varint(const uint8 *data, size_t size, size_t *at, uint64 *value) {
  return patch_format::decode_varint([&]() -> int { return *at < size ? data[(*at)++] : -1; },
                                     *value);
}

// The output and verdict as the format defines them, for a patch whose
// sizes and hunks end where its trailer begins.
PatchResult expected_result(const uint8 *patch, size_t patch_size, const uint8 *input,
                            uint32 input_size, std::vector<uint8> &out) {
  size_t at = 4, trailer = patch_size - 12;
  uint64 size_a = 0, size_b = 0;
  read_varint(patch, trailer, &at, &size_a);
  read_varint(patch, trailer, &at, &size_b);
  out.assign(input_size == size_a ? size_b : size_a, 0);
  for (size_t i = 0; i < out.size() && i < input_size; ++i) out[i] = input[i];
  uint32 pos = 0;
  while (at < trailer) {
    uint64 skip = 0;
    read_varint(patch, trailer, &at, &skip);
    pos += uint32(skip);
    uint8 x;
    do {
      x = patch[at++];
      if (x && pos < out.size()) out[pos] = x ^ (pos < input_size ? input[pos] : 0);
      ++pos;
    } while (x);
  }
  // The verdict's rules are the format's own; the walk above is a reading of
  // the hunks of its own, which the engine's must match.
  uint32 crc_a = patch_format::le32(patch + trailer),
         crc_b = patch_format::le32(patch + trailer + 4);
  uint32 crc_in = crc32(input, input_size), crc_out = crc32(out.data(), uint32(out.size()));
  bool holds = crc32(patch, uint32(patch_size - 4)) == patch_format::le32(patch + patch_size - 4);
  return patch_format::checksum_verdict(
      {size_a, size_b, input_size, out.size(), crc_a, crc_b, crc_in, crc_out, holds});
}

bool declares_huge_output(const uint8 *patch, size_t size) {
  size_t at = 4;
  uint64 size_a = 0, size_b = 0;
  if (size < 4) return false;
  if (!read_varint(patch, size, &at, &size_a)) return false;
  if (!read_varint(patch, size, &at, &size_b)) return false;
  return size_a > size_cap || size_b > size_cap;
}

std::unique_ptr<uint8[]> copy_of(const uint8 *data, size_t size) {
  std::unique_ptr<uint8[]> block(new uint8[size ? size : 1]);
  if (size) std::memcpy(block.get(), data, size);
  return block;
}

bool builds_output(PatchResult result) {
  return result == PatchResult::ok || result == PatchResult::patch_crc32_invalid ||
         result == PatchResult::input_crc32_invalid || result == PatchResult::output_crc32_invalid;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8 *data, size_t size) {
  if (size < 2) return 0;
  size_t input_size = data[0] | data[1] << 8;
  if (input_size > size - 2) input_size = size - 2;
  size_t patch_size = size - 2 - input_size;
  const uint8 *patch_bytes = data + 2 + input_size;
  if (declares_huge_output(patch_bytes, patch_size)) return 0;

  auto input = copy_of(data + 2, input_size);
  auto patch = copy_of(patch_bytes, patch_size);

  PatchEngine engine;
  uint8 *output = nullptr;
  uint32 output_size = 0;
  PatchResult result = engine.apply(patch.get(), uint32(patch_size), input.get(),
                                    uint32(input_size), &output, &output_size);
  if (builds_output(result) != (output != nullptr)) abort();
  if (output) {
    std::vector<uint8> expected;
    if (expected_result(patch.get(), patch_size, input.get(), uint32(input_size), expected) !=
            result ||
        expected.size() != output_size ||
        (output_size && std::memcmp(expected.data(), output, output_size) != 0))
      abort();
  }

  // A patch that applied cleanly applies cleanly back: the output patched
  // again gives the input.
  if (result == PatchResult::ok) {
    uint8 *back = nullptr;
    uint32 back_size = 0;
    PatchResult again =
        engine.apply(patch.get(), uint32(patch_size), output, output_size, &back, &back_size);
    if (again != PatchResult::ok || back_size != input_size ||
        (input_size && std::memcmp(back, input.get(), input_size) != 0))
      abort();
    delete[] back;
  }
  delete[] output;
  return 0;
}
