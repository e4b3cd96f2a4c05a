// The floor of the whole-process comparison: the least work any tool must do,
// on files of any size read in order through page-aligned buffers of 1 MiB.
//   floor create A B [OUT BYTES]  read both, XOR-scan them word by word, CRC-32
//                                 both; with OUT, also write BYTES bytes to it
//                                 and flush them to disk (the cost of writing a
//                                 patch of that size as kvt does)
//   floor apply PATCH INPUT OUT [flush|none]
//                                 read the patch and CRC-32 it, read the input
//                                 and CRC-32 it, CRC-32 the output (the input
//                                 cut or grown with zeros to the patch's output
//                                 size) and write it to OUT; flush (the default)
//                                 then flushes OUT to disk, as kvt does before
//                                 the output takes its name; none leaves it in
//                                 the page cache
//   floor read FILE [OFFSET]      only read FILE, into a buffer that starts
//                                 OFFSET bytes past a page boundary
#include "engine/crc32_fold.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const size_t piece = size_t(1) << 20;

// A buffer of `size` bytes that starts `offset` bytes past a page boundary.
uint8 *page_buffer(size_t size, size_t offset = 0) {
  auto *memory =
      static_cast<uint8 *>(std::aligned_alloc(4096, (size + offset + 4095) / 4096 * 4096));
  if (!memory) {
    fprintf(stderr, "floor: out of memory\n");
    exit(1);
  }
  return memory + offset;
}

// Reads up to n bytes; the count, 0 at the end.
size_t read_some(int fd, uint8 *into, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, into + got, n - got);
    if (r < 0) {
      perror("floor: read");
      exit(1);
    }
    if (r == 0) break;
    got += size_t(r);
  }
  return got;
}

void write_all(int fd, const uint8 *data, size_t n) {
  while (n > 0) {
    ssize_t put = write(fd, data, n);
    if (put <= 0) {
      perror("floor: write");
      exit(1);
    }
    data += put;
    n -= size_t(put);
  }
}

int open_or_die(const char *path, int flags) {
  int fd = open(path, flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    perror(path);
    exit(1);
  }
  return fd;
}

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

int create_floor(const char *a_path, const char *b_path, const char *out_path, uint64 out_bytes) {
  int a = open_or_die(a_path, O_RDONLY), b = open_or_die(b_path, O_RDONLY);
  uint8 *a_piece = page_buffer(piece), *b_piece = page_buffer(piece);
  uint64 differing = 0;
  uint32 crc_a = 0xFFFFFFFFu, crc_b = 0xFFFFFFFFu;
  for (;;) {
    size_t a_got = read_some(a, a_piece, piece), b_got = read_some(b, b_piece, piece);
    if (a_got == 0 && b_got == 0) break;
    differing += xor_scan(a_piece, b_piece, std::min(a_got, b_got));
    crc_a = crc32_fold(crc_a, a_piece, a_got);
    crc_b = crc32_fold(crc_b, b_piece, b_got);
  }
  if (out_path) {
    int out = open_or_die(out_path, O_WRONLY | O_CREAT | O_TRUNC);
    std::memset(a_piece, 0, piece);
    for (uint64 left = out_bytes; left > 0;) {
      size_t n = size_t(std::min<uint64>(left, piece));
      write_all(out, a_piece, n);
      left -= n;
    }
    if (fsync(out) != 0) {
      perror("floor: fsync");
      return 1;
    }
    close(out);
  }
  printf("%llu %08X %08X\n", static_cast<unsigned long long>(differing), ~crc_a, ~crc_b);
  return 0;
}

// The patch's two sizes, by the format's reader; the output size is the one
// that is not the input's.
uint64 output_size(const uint8 *patch, size_t patch_size, uint64 input_size) {
  patch_format::Header header;
  uint64 size = 0;
  patch_format::read_header(patch, patch_size, header);
  patch_format::output_size_for(header, input_size, &size);
  return size;
}

int apply_floor(const char *patch_path, const char *input_path, const char *output_path,
                const char *mode) {
  bool flush = std::strcmp(mode, "none") != 0;
  int patch = open_or_die(patch_path, O_RDONLY), input = open_or_die(input_path, O_RDONLY);
  uint8 *buffer = page_buffer(piece);
  uint64 input_size = uint64(lseek(input, 0, SEEK_END));
  lseek(input, 0, SEEK_SET);
  size_t got = read_some(patch, buffer, piece);
  uint64 out_size = output_size(buffer, got, input_size);
  uint32 crc_patch = 0xFFFFFFFFu;
  for (; got > 0; got = read_some(patch, buffer, piece))
    crc_patch = crc32_fold(crc_patch, buffer, got);

  int out = open_or_die(output_path, O_WRONLY | O_CREAT | O_TRUNC);
  uint32 crc_in = 0xFFFFFFFFu, crc_out = 0xFFFFFFFFu;
  for (uint64 done = 0; done < std::max(input_size, out_size); done += piece) {
    size_t in = read_some(input, buffer, piece);
    crc_in = crc32_fold(crc_in, buffer, in);
    if (done >= out_size) continue;
    size_t n = size_t(std::min<uint64>(piece, out_size - done));
    if (in < n) std::memset(buffer + in, 0, n - in);
    crc_out = crc32_fold(crc_out, buffer, n);
    write_all(out, buffer, n);
  }
  if (flush && fsync(out) != 0) {
    perror("floor: fsync");
    return 1;
  }
  close(out);
  printf("%08X %08X %08X\n", ~crc_patch, ~crc_in, ~crc_out);
  return 0;
}

int read_floor(const char *path, size_t offset) {
  int fd = open_or_die(path, O_RDONLY);
  uint8 *buffer = page_buffer(piece, offset);
  uint64 total = 0;
  for (size_t got; (got = read_some(fd, buffer, piece)) > 0;) total += got;
  printf("%llu\n", static_cast<unsigned long long>(total));
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], "create") == 0)
    return create_floor(argv[2], argv[3], nullptr, 0);
  if (argc == 6 && std::strcmp(argv[1], "create") == 0)
    return create_floor(argv[2], argv[3], argv[4], std::strtoull(argv[5], nullptr, 10));
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "apply") == 0)
    return apply_floor(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : "flush");
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "read") == 0)
    return read_floor(argv[2], argc == 4 ? size_t(std::strtoull(argv[3], nullptr, 10)) : 0);
  fprintf(stderr, "usage: floor create A B [OUT BYTES] | floor apply PATCH INPUT OUTPUT "
                  "[flush|none] | floor read FILE [OFFSET]\n");
  return 2;
}
