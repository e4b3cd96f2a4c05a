// The floor of the whole-process comparison: the least work any tool must do.
//   floor create A B [OUT BYTES]  map both, XOR-scan them word by word, CRC-32 both;
//                                 with OUT, also write BYTES bytes to it (the cost
//                                 of writing a patch of that size)
//   floor apply PATCH INPUT OUT   map both, copy the input into a new buffer of the
//                                 output's size, CRC-32 input and output, write OUT
#include "engine/crc32_fold.h"
#include "engine/filemap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

uint64 xor_scan(const uint8 *a, const uint8 *b, size_t n) {
  uint64 differing = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64 x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    differing += (x ^ y) != 0;
  }
  for (; i < n; ++i) differing += a[i] != b[i];
  return differing;
}

// The output size from the patch's size fields (the engine's varint code).
uint32 output_size(const uint8 *patch, uint32 patch_size, uint32 input_size) {
  uint64 sizes[2] = {0, 0};
  uint32 at = 4;
  for (uint64 &value : sizes) {
    uint64 shift = 1;
    while (at < patch_size) {
      uint8 x = patch[at++];
      value += (x & 0x7F) * shift;
      if (x & 0x80) break;
      shift <<= 7;
      value += shift;
    }
  }
  return uint32(input_size == uint32(sizes[0]) ? sizes[1] : sizes[0]);
}

bool write_bytes(const char *path, uint64 count) {
  static const uint8 block[1 << 16] = {};
  FILE *f = fopen(path, "wb");
  if (!f) return false;
  bool written = true;
  for (uint64 left = count; left > 0 && written;) {
    size_t chunk = size_t(std::min<uint64>(left, sizeof block));
    written = fwrite(block, 1, chunk, f) == chunk;
    left -= chunk;
  }
  return fclose(f) == 0 && written;
}

int create_floor(const char *a_path, const char *b_path, const char *out_path, uint64 out_bytes) {
  filemap a, b;
  if (!a.open(a_path, filemap::mode_read) || !b.open(b_path, filemap::mode_read)) return 1;
  uint64 differing = xor_scan(a.data(), b.data(), std::min(a.size(), b.size()));
  uint32 crc_a = ~crc32_fold(0xFFFFFFFFu, a.data(), a.size());
  uint32 crc_b = ~crc32_fold(0xFFFFFFFFu, b.data(), b.size());
  if (out_path && !write_bytes(out_path, out_bytes)) return 1;
  printf("%llu %08X %08X\n", static_cast<unsigned long long>(differing), crc_a, crc_b);
  return 0;
}

int apply_floor(const char *patch_path, const char *input_path, const char *output_path) {
  filemap patch, input;
  if (!patch.open(patch_path, filemap::mode_read) || !input.open(input_path, filemap::mode_read))
    return 1;
  uint32 size = output_size(patch.data(), patch.size(), input.size());
  std::unique_ptr<uint8[]> out(new (std::nothrow) uint8[size]);
  if (!out) return 1;
  uint32 common = std::min(size, input.size());
  std::memcpy(out.get(), input.data(), common);
  std::memset(out.get() + common, 0, size - common);
  uint32 crc_in = ~crc32_fold(0xFFFFFFFFu, input.data(), input.size());
  uint32 crc_out = ~crc32_fold(0xFFFFFFFFu, out.get(), size);
  FILE *f = fopen(output_path, "wb");
  if (!f) return 1;
  bool written = fwrite(out.get(), 1, size, f) == size;
  if (fclose(f) != 0 || !written) return 1;
  printf("%08X %08X\n", crc_in, crc_out);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], "create") == 0)
    return create_floor(argv[2], argv[3], nullptr, 0);
  if (argc == 6 && std::strcmp(argv[1], "create") == 0)
    return create_floor(argv[2], argv[3], argv[4], std::strtoull(argv[5], nullptr, 10));
  if (argc == 5 && std::strcmp(argv[1], "apply") == 0)
    return apply_floor(argv[2], argv[3], argv[4]);
  fprintf(stderr, "usage: floor create A B [OUT BYTES] | floor apply PATCH INPUT OUTPUT\n");
  return 2;
}
