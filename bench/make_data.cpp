// Writes the benchmark's file pairs: make_data FOLDER MEBIBYTES SHAPE...
// gives FOLDER/SHAPE.a and FOLDER/SHAPE.b for each shape, a mebibyte at a
// time, so that a pair may be larger than memory.
#include "bench/data.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
bool write_file(const std::string &path, bench::FileStream &stream) {
  const std::size_t piece = 1 << 20;
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[piece]);
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool written = true;
  for (std::uint64_t left = stream.size(); left > 0 && written;) {
    std::size_t n = std::size_t(std::min<std::uint64_t>(left, piece));
    stream.fill(buffer.get(), n);
    written = fwrite(buffer.get(), 1, n, f) == n;
    left -= n;
  }
  return fclose(f) == 0 && written;
}
} // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: make_data FOLDER MEBIBYTES SHAPE...\n");
    return 2;
  }
  std::string folder = argv[1];
  std::uint64_t size = std::strtoull(argv[2], nullptr, 10) << 20;
  for (int i = 3; i < argc; ++i) {
    std::string base = folder + "/" + argv[i];
    for (char which : {'a', 'b'}) {
      bench::FileStream stream(argv[i], size, which);
      if (!stream.valid()) {
        fprintf(stderr, "make_data: unknown shape %s\n", argv[i]);
        return 2;
      }
      std::string path = base + "." + which;
      if (!write_file(path, stream)) {
        fprintf(stderr, "make_data: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  return 0;
}
