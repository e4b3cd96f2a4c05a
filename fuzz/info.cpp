// The patch reader of `kvt info` on any bytes as a patch.
//
// The reader calls a patch well-formed exactly when the engine can place its
// hunks: applied to a file of the first size, it is "invalid" only when the
// reader found a fault.
#include "engine/patch_info.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8 *data, size_t size) {
  std::unique_ptr<uint8[]> patch(new uint8[size ? size : 1]);
  if (size) std::memcpy(patch.get(), data, size);
  PatchInfo info = read_patch_info(patch.get(), uint32(size));
  if (!info.has_sizes) return 0;
  if (!info.has_checksums || (!info.fault && info.changed_bytes > size)) abort();

  // Past a small size the fuzzer would explore allocation, not parsing.
  if (info.size_a > (1u << 20) || info.size_b > (1u << 20)) return 0;
  std::unique_ptr<uint8[]> input(new uint8[info.size_a ? info.size_a : 1]());
  PatchEngine engine;
  uint8 *output = nullptr;
  uint32 output_size = 0;
  PatchResult result = engine.apply(patch.get(), uint32(size), input.get(), uint32(info.size_a),
                                    &output, &output_size);
  delete[] output;
  if (result == PatchResult::input_invalid) abort();
  if ((result == PatchResult::patch_invalid) != (info.fault != nullptr)) abort();
  return 0;
}
