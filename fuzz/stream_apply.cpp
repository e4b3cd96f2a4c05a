// The streaming apply against PatchEngine::apply on a patch and an input
// taken from the fuzz data: the same code, and the same output bytes
// wherever the in-memory apply builds an output.
//
// Data layout: one byte picks the chunk size (1 to 256 bytes, so that
// varints, runs and hunks cross chunk edges), two bytes (little end first)
// give the input's length, then the input, then the patch to the end.
// Patches that declare sizes above a small cap are passed over.
#include "engine/stream_apply.h"
#include "engine/format.h"
#include "system/file_io.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace {

const uint64 size_cap = 1u << 16;

std::string scratch(const char *name) {
  const char *folder = getenv("TMPDIR");
  std::string path = folder && *folder ? folder : "/tmp";
#ifdef _WIN32
  if (!folder || !*folder) path = getenv("TEMP") ? getenv("TEMP") : ".";
#endif
  return path + "/kvt-fuzz-" + std::to_string(getpid()) + "-" + name;
}

bool write_whole(const std::string &path, const uint8 *data, size_t size) {
  FILE *file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(data, 1, size, file) == size;
  return fclose(file) == 0 && ok;
}

std::vector<uint8> read_whole(const std::string &path) {
  std::vector<uint8> bytes;
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) return bytes;
  uint8 buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + got);
  fclose(file);
  return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8 *data, size_t size) {
  if (size < 3) return 0;
  size_t chunk = size_t(data[0]) + 1;
  size_t input_size = std::min<size_t>(data[1] | data[2] << 8, size - 3);
  const uint8 *input = data + 3, *patch = input + input_size;
  size_t patch_size = size - 3 - input_size;
  patch_format::Header header;
  if (patch_format::read_header(patch, patch_size, header) == PatchResult::ok &&
      (header.size_a > size_cap || header.size_b > size_cap))
    return 0;

  // Heap copies of exactly their size, so that a read past either is caught.
  std::vector<uint8> patch_copy(patch, patch + patch_size), input_copy(input, input + input_size);
  PatchEngine memory;
  uint8 *out = nullptr;
  uint32 out_size = 0;
  PatchResult expected = memory.apply(patch_copy.data(), uint32(patch_size), input_copy.data(),
                                      uint32(input_size), &out, &out_size);
  std::vector<uint8> expected_output(out, out + (out ? out_size : 0));
  delete[] out;

  const std::string patch_path = scratch("patch"), input_path = scratch("input"),
                    output_path = scratch("output");
  if (!write_whole(patch_path, patch, patch_size) || !write_whole(input_path, input, input_size))
    abort();
  InputFile patch_file, input_file;
  if (!patch_file.open(patch_path.c_str()) || !input_file.open(input_path.c_str())) abort();
  StreamApply stream;
  stream.chunk_size = chunk;
  PatchResult result = stream.begin(patch_file, input_file);
  if (result == PatchResult::ok) {
    OutputFile output;
    if (!output.open(output_path.c_str())) abort();
    ApplyOutcome outcome = stream.run(output, nullptr);
    result = outcome.result;
    if (!output.close() || outcome.trouble.any()) abort();
  }
  if (result != expected) abort();
  bool built = expected == PatchResult::ok || expected == PatchResult::input_crc32_invalid ||
               expected == PatchResult::output_crc32_invalid ||
               expected == PatchResult::patch_crc32_invalid;
  if (built && read_whole(output_path) != expected_output) abort();
  remove(patch_path.c_str());
  remove(input_path.c_str());
  remove(output_path.c_str());
  return 0;
}
