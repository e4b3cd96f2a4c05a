/*
 * Sets up files and folders for tests that disturb a running flow, and delivers the disturbance.
 * Contents come from a seeded generator, so the same call gives the same bytes again. The sink
 * keeps the flow's lines and calls strike from inside the flow's own callback, so the fault lands
 * at a known point of the run.
 */
#include "fault_files.h"

#include <atomic>
#include <fstream>
#include <iterator>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

std::optional<Bytes> read_bytes(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path &path, const Bytes &bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

Bytes content(size_t size, unsigned seed) {
  Bytes bytes(size, '\0');
  unsigned state = seed * 2654435761u + 1;
  for (char &c : bytes) {
    state = state * 1103515245u + 12345u;
    // The top byte is used because the low bits of such a generator repeat quickly: the lowest one
    // merely alternates.
    c = char(state >> 24);
  }
  return bytes;
}

bool make_patch(const fs::path &patch, const Bytes &from, const Bytes &to) {
  PatchEngine engine;
  return engine.create(patch.string().c_str(), reinterpret_cast<const uint8 *>(from.data()),
                       uint32(from.size()), reinterpret_cast<const uint8 *>(to.data()),
                       uint32(to.size())) == PatchResult::ok;
}

bool make_sparse(const fs::path &path, unsigned long long size) {
  // resize_file works on an existing file only, so an empty one is made first.
  std::ofstream(path, std::ios::binary).close();
  std::error_code error;
  fs::resize_file(path, size, error);
  return !error;
}

ScratchFolder::ScratchFolder() {
  static std::atomic<unsigned> counter{0};
#ifdef _WIN32
  unsigned long process = GetCurrentProcessId();
#else
  unsigned long process = static_cast<unsigned long>(getpid());
#endif
  path_ = fs::temp_directory_path() /
          ("kvt-faults-" + std::to_string(process) + "-" + std::to_string(counter++));
  // Process ids are reused, so a folder left by an earlier run may bear this name.
  fs::remove_all(path_);
  fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  fs::remove_all(path_, error);
}

void StrikingSink::log_line(const char *text) {
  lines.push_back(text);
  if (!struck && strike && !trigger.empty() && lines.back().rfind(trigger, 0) == 0) {
    // Set before the call, so that a line logged from within strike cannot set it off again.
    struck = true;
    strike();
  }
}

void StrikingSink::progress(uint64, uint64) {
  if (!struck && strike && trigger == "progress") {
    struck = true;
    strike();
  }
}
