// PatchEngine::create on two files from the fuzz data, checked byte for byte
// against a plain reading of the format; the patch must then turn either
// file into the other.
//
// Data layout: one byte of options, two bytes (little end first) giving A's
// length, then A, then B. Bit 0 of the options puts a common stretch of
// 128 KiB less 0 to 127 bytes (the second byte's low bits) before both files,
// so that their differences also fall across the engine's blocks and slabs.
// Bit 1 repeats each file's bytes to some 80 KiB, so that the patch fills
// more than one of the engine's output blocks.
#include "engine/format.h"
#include "engine/patch_engine.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace {

using Bytes = std::vector<uint8>;

void put_varint(Bytes &out, uint64 value) {
  uint8 bytes[patch_format::longest_varint];
  out.insert(out.end(), bytes, bytes + patch_format::encode_varint(value, bytes));
}

void put_le32(Bytes &out, uint32 value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8(value >> (8 * i)));
}

Bytes expected_patch(const Bytes &a, const Bytes &b) {
  Bytes patch = {'K', 'V', 'T', '1'};
  put_varint(patch, a.size());
  put_varint(patch, b.size());
  size_t n = std::max(a.size(), b.size()), pos = 0, last = 0;
  auto at = [](const Bytes &file, size_t i) -> uint8 { return i < file.size() ? file[i] : 0; };
  while (pos < n) {
    if (at(a, pos) == at(b, pos)) {
      ++pos;
      continue;
    }
    put_varint(patch, pos - last);
    for (;;) {
      uint8 d = pos < n ? at(a, pos) ^ at(b, pos) : 0;
      patch.push_back(d);
      ++pos;
      if (d == 0) break;
    }
    last = pos;
  }
  put_le32(patch, crc32(a.data(), uint32(a.size())));
  put_le32(patch, crc32(b.data(), uint32(b.size())));
  put_le32(patch, crc32(patch.data(), uint32(patch.size())));
  return patch;
}

void expect_applies(const Bytes &patch, const Bytes &from, const Bytes &to) {
  PatchEngine engine;
  uint8 *output = nullptr;
  uint32 output_size = 0;
  if (engine.apply(patch.data(), uint32(patch.size()), from.data(), uint32(from.size()), &output,
                   &output_size) != PatchResult::ok ||
      output_size != to.size() || (output_size && memcmp(output, to.data(), output_size) != 0))
    abort();
  delete[] output;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8 *data, size_t size) {
  if (size < 3) return 0;
  size_t a_size = std::min<size_t>(data[1] | data[2] << 8, size - 3);
  size_t common = (data[0] & 1) ? (128u << 10) - (data[1] & 127) : 0;
  Bytes a(common, 0x5A), b(common, 0x5A);
  Bytes a_bytes(data + 3, data + 3 + a_size), b_bytes(data + 3 + a_size, data + size);
  size_t repeated = (80u << 10) + (data[0] >> 2) * 1021u;
  for (Bytes *part : {&a_bytes, &b_bytes}) {
    if (!(data[0] & 2) || part->empty()) continue;
    Bytes once = *part;
    while (part->size() < repeated) part->insert(part->end(), once.begin(), once.end());
  }
  a.insert(a.end(), a_bytes.begin(), a_bytes.end());
  b.insert(b.end(), b_bytes.begin(), b_bytes.end());

  static const std::string path =
      (std::filesystem::temp_directory_path() / ("kvt-fuzz-create-" + std::to_string(getpid())))
          .string();
  PatchEngine engine;
  if (engine.create(path.c_str(), a.data(), uint32(a.size()), b.data(), uint32(b.size())) !=
      PatchResult::ok)
    abort();
  std::ifstream in(path, std::ios::binary);
  Bytes patch((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::remove(path.c_str());
  if (patch != expected_patch(a, b)) abort();
  expect_applies(patch, a, b);
  expect_applies(patch, b, a);
  return 0;
}
