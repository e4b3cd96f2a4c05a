// Files for the fault tests: a private folder, whole-file reads and writes,
// patches made by the engine, and a sink that can strike at a given log line.
#pragma once

#include "flows/flows.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// KVT_ASAN: the tests are built with AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
#define KVT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVT_ASAN 1
#endif
#endif

namespace fs = std::filesystem;

using Bytes = std::string;

// The whole file, or nothing when it cannot be opened.
std::optional<Bytes> read_bytes(const fs::path &path);
void write_bytes(const fs::path &path, const Bytes &bytes);
// Deterministic content of `size` bytes; `seed` tells two contents apart.
Bytes content(size_t size, unsigned seed);
// Makes the patch from `from` to `to` at `patch`; false if the engine failed.
bool make_patch(const fs::path &patch, const Bytes &from, const Bytes &to);
// A file of `size` bytes that takes no disk space (all zero).
bool make_sparse(const fs::path &path, unsigned long long size);

// A new empty folder, removed with everything in it when the object goes.
class ScratchFolder {
public:
  ScratchFolder();
  ~ScratchFolder();
  const fs::path &path() const { return path_; }
  std::string operator/(const char *name) const { return (path_ / name).string(); }

private:
  fs::path path_;
};

// Records every line; runs `strike` once, when a line begins with `trigger`,
// or at the engine's first report of progress when `trigger` is "progress".
class StrikingSink : public FlowSink {
public:
  void begin(const char *) override {}
  void log_line(const char *text) override;
  void finish() override { finished = true; }
  void progress(uint64 done, uint64 total) override;

  std::string trigger;
  std::function<void()> strike;
  bool struck = false;
  bool finished = false;
  std::vector<std::string> lines;
};
