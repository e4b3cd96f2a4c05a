/*
 * Builds expected patches and checksums byte by byte, for tests to compare with what the engine
 * makes. reference_patch finds the hunks and passes them to patch_from_parts, which joins them
 * with both sizes and both CRC-32s. created_patch and applied run the engine itself, the first by
 * way of a file.
 */
#include "tests/engine/engine_test_util.h"
#include "tests/support/patch_bytes.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

Bytes bytes_of(const char *text) {
  return Bytes(text, text + strlen(text));
}

Bytes read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TempDir::TempDir() {
  std::random_device seed;
  // A folder of a loop image's file system where one is given.
  const char *fs_dir = std::getenv("KVT_FS_DIR");
  std::filesystem::path base =
      fs_dir ? std::filesystem::path(fs_dir) : std::filesystem::temp_directory_path();
  path = base / ("kvt-engine-" + std::to_string(seed()));
  std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure instead of throwing, which in a destructor would
  // end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

uint32 reference_crc32(const uint8 *data, size_t size) {
  uint32 crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The mask is all ones when the low bit is 1 and zero otherwise, so the polynomial goes in
    // only when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void append_varint(Bytes &out, uint64 value) {
  std::string bytes = varint(value);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void append_le32(Bytes &out, uint32 value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8(value >> (8 * i)));
}

// Call this last: the checksum covers just the bytes already in the patch.
void seal(Bytes &patch) {
  append_le32(patch, reference_crc32(patch));
}

Bytes patch_from_parts(const Bytes &a, const Bytes &b, const Bytes &hunks) {
  std::string patch = patch_of_hunk_bytes(varint(a.size()), varint(b.size()),
                                          std::string(hunks.begin(), hunks.end()),
                                          reference_crc32(a), reference_crc32(b));
  return Bytes(patch.begin(), patch.end());
}

Bytes reference_patch(const Bytes &a, const Bytes &b) {
  size_t n = std::max(a.size(), b.size());
  auto d = [&](size_t p) -> uint8 { return (p < a.size() ? a[p] : 0) ^ (p < b.size() ? b[p] : 0); };
  Bytes hunks;
  size_t pos = 0, last = 0;
  while (pos < n) {
    if (d(pos) == 0) {
      pos++;
      continue;
    }
    // The skip counts from just after the previous terminator. For 00 00 00 against 01 00 01 the
    // first hunk ends with last at 2, so the second skip is 0 too.
    append_varint(hunks, pos - last);
    while (pos < n && d(pos) != 0) hunks.push_back(d(pos++));
    hunks.push_back(0);
    if (pos < n) pos++; // the terminator takes up the agreeing position
    last = pos;
  }
  return patch_from_parts(a, b, hunks);
}

Bytes created_patch(const Bytes &a, const Bytes &b) {
  // Calls share one file, each overwriting the last one's patch, so they must not overlap.
  static const TempDir dir;
  static const std::string path = dir.file("p.kvt");
  PatchEngine engine;
  PatchResult result = engine.create(path.c_str(), a.data(), a.size(), b.data(), b.size());
  if (result != PatchResult::ok) return {};
  return read_file(path);
}

Applied applied(const Bytes &patch, const Bytes &input) {
  // Blocks of the exact size, without a vector's spare capacity, let a memory checker notice reads
  // past the end.
  std::unique_ptr<uint8[]> exact_patch(new uint8[patch.size()]);
  std::unique_ptr<uint8[]> exact_input(new uint8[input.size()]);
  std::copy(patch.begin(), patch.end(), exact_patch.get());
  std::copy(input.begin(), input.end(), exact_input.get());
  uint8 unset = 0;
  uint8 *output = &unset; // a sentinel: the engine must either replace it or leave it
  uint32 output_size = 0xDEADBEEFu;
  PatchEngine engine;
  Applied out;
  out.result = engine.apply(exact_patch.get(), patch.size(), exact_input.get(), input.size(),
                            &output, &output_size);
  out.has_output = output != &unset;
  out.sizes_untouched = !out.has_output && output_size == 0xDEADBEEFu;
  if (out.has_output) {
    out.output.assign(output, output + output_size);
    delete[] output;
  }
  return out;
}
