// Helpers shared by the engine tests: byte vectors, a private temporary
// folder, and patch bytes computed independently of the engine.
#pragma once

#include "engine/patch_engine.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<uint8>;

Bytes bytes_of(const char *text);
Bytes read_file(const std::string &path);

// A fresh folder under the system's temporary folder, removed with its contents.
struct TempDir {
  std::filesystem::path path;
  TempDir();
  ~TempDir();
  std::string file(const char *name) const { return (path / name).string(); }
};

// CRC-32 computed bit by bit, sharing nothing with the engine's tables.
uint32 reference_crc32(const uint8 *data, size_t size);
inline uint32 reference_crc32(const Bytes &data) {
  return reference_crc32(data.data(), data.size());
}

void append_varint(Bytes &out, uint64 value);
void append_le32(Bytes &out, uint32 value);
// Appends the patch's own checksum over every byte so far.
void seal(Bytes &patch);

// The patch bytes of A and B, following the format's rules literally, byte by byte.
Bytes reference_patch(const Bytes &a, const Bytes &b);
// A patch assembled from its parts: magic, sizes, the given hunk bytes, the
// file checksums of a and b, and the patch checksum.
Bytes patch_from_parts(const Bytes &a, const Bytes &b, const Bytes &hunks);

// The patch that PatchEngine::create writes for a and b.
Bytes created_patch(const Bytes &a, const Bytes &b);

struct Applied {
  PatchResult result;
  bool has_output;      // the engine handed over a buffer
  bool sizes_untouched; // neither out-parameter was written
  Bytes output;
};
// Applies the patch held in a heap block of exactly its size, so that a
// sanitizer build catches any read outside it.
Applied applied(const Bytes &patch, const Bytes &input);
