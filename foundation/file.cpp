// Loading a whole file into a string.
#include "foundation/file.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace orva {

namespace {

struct file_closer {
  void operator()(FILE *file) const { fclose(file); }
};

} // namespace

bool load_file(string &target, const char *path) {
  target.assign("");
  std::unique_ptr<FILE, file_closer> file(fopen(path, "rb"));
  if (!file) return false;
  if (fseek(file.get(), 0, SEEK_END) != 0) return false;
  long size = ftell(file.get());
  // A size the string cannot hold (or none at all, as for a directory) is no file to load.
  if (size < 0 || uint64_t(size) >= UINT32_MAX - 1) return false;
  rewind(file.get());
  std::unique_ptr<char[]> buffer(new char[size_t(size) + 1]);
  size_t read = fread(buffer.get(), 1, size_t(size), file.get());
  if (ferror(file.get())) return false;
  file.reset();
  buffer[read] = 0;
  target.assign(buffer.get());
  return true;
}

} // namespace orva
