// Writes the benchmark's file pairs: make_data FOLDER MEBIBYTES SHAPE...
// gives FOLDER/SHAPE.a and FOLDER/SHAPE.b for each shape.
#include "bench/data.h"

#include <cstdio>
#include <cstdlib>

namespace {
bool write_file(const std::string &path, const bench::Bytes &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && written;
}
} // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: make_data FOLDER MEBIBYTES SHAPE...\n");
    return 2;
  }
  std::string folder = argv[1];
  std::size_t size = std::size_t(std::strtoull(argv[2], nullptr, 10)) << 20;
  for (int i = 3; i < argc; ++i) {
    bench::Bytes a, b;
    if (!bench::make_pair(argv[i], size, a, b)) {
      fprintf(stderr, "make_data: unknown shape %s\n", argv[i]);
      return 2;
    }
    std::string base = folder + "/" + argv[i];
    if (!write_file(base + ".a", a) || !write_file(base + ".b", b)) {
      fprintf(stderr, "make_data: cannot write %s\n", base.c_str());
      return 1;
    }
  }
  return 0;
}
