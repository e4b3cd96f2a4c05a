// Judges a file against a patch by its size and checksum, as apply's verdict
// would, reading the file once in chunks of a fixed size.
#include "flows/check.h"

#include "flows/flows.h"

#include "engine/crc32_fold.h"
#include "engine/patch_info.h"
#include "system/file_io.h"

namespace {

const char cannot_read[] = "Failed! File cannot be read.";

struct Digest {
  uint64 size;
  uint32 crc;
};

// What the file is to the patch.
enum class Side { original, modified, both, neither };

void print_cannot_read(const char *cause) {
  puts(cannot_read);
  puts(cause);
}

// Reads the whole file into its checksum; false, having said why, when it cannot.
bool read_digest(InputFile &file, Digest &digest, ProgressLine &progress) {
  ChunkReader reader(file);
  if (!reader.start()) {
    print_cannot_read("There is not enough memory to read it.");
    return false;
  }
  uint32 reg = 0xFFFFFFFF;
  uint64 done = 0;
  uint8 *data;
  size_t size;
  while (reader.next(data, size)) {
    reg = crc32_fold(reg, data, size);
    done += size;
    progress.update(done, file.size());
  }
  progress.clear();
  // A read fails where the file ends before the size it had when opened:
  // its size and its checksum would not be of one file.
  if (reader.failed() || done != file.size()) {
    print_cannot_read("The file became shorter while it was read: another program changed it.");
    return false;
  }
  digest = {done, ~reg};
  return true;
}

} // namespace

bool check_file(const char *patch_path, const char *file_path, ProgressLine &progress) {
  progress.start();
  printf("Reading patch file '%s' ...\n", patch_path);
  fflush(stdout);
  filemap patch;
  if (!patch.open(patch_path, filemap::mode_read)) {
    print_cannot_read(open_fault_text(patch.last_fault()));
    return false;
  }
  PatchInfo info = read_patch_info(patch.data(), patch.size());
  patch.close();
  if (!info.is_patch) {
    printf("'%s' is not a KVT patch (%s).\n", patch_path, info.fault);
    return false;
  }
  // A patch whose own checksum does not hold was damaged after it was
  // written (cut short, a byte changed): its sizes and checksums may be
  // anything, so the file is not judged by them.
  if (!info.checksum_holds()) {
    puts("Failed! Patch checksum is invalid.");
    puts("The patch is damaged: its own checksum does not hold, so what it records of its "
         "files cannot be trusted.");
    return false;
  }
  // Why the patch, sound as written, applies to no file; null when it is whole.
  const char *fault = info.fault;
  if (!info.has_sizes) {
    printf("The patch cannot be applied: %s.\n", fault);
    return false;
  }

  // Opened before its line is printed: from that line on, the file is the one
  // of the size it had when opened.
  InputFile file;
  bool opened = file.open(file_path);
  printf("Reading file '%s' ...\n", file_path);
  fflush(stdout);
  if (!opened) {
    print_cannot_read(open_fault_text(file.last_fault()));
    return false;
  }
  bool size_a = file.size() == info.size_a, size_b = file.size() == info.size_b;
  Digest digest = {file.size(), 0};
  // A file of neither size is neither file, whatever its content.
  if ((size_a || size_b) && !read_digest(file, digest, progress)) return false;
  file.close();

  // Sizes first; of equal sizes, the checksum decides, as when the patch is applied.
  bool crc_a = digest.crc == info.crc_a, crc_b = digest.crc == info.crc_b;
  Side side = Side::neither;
  if (size_a && size_b) {
    if (crc_a && crc_b)
      side = Side::both;
    else if (crc_a || crc_b)
      side = crc_a ? Side::original : Side::modified;
  } else if (size_a && crc_a) {
    side = Side::original;
  } else if (size_b && crc_b) {
    side = Side::modified;
  }
  // Two files of one size and checksum are one file to the patch: a patch that
  // changes bytes between them contradicts itself. Data past their end
  // changes nothing.
  if (side == Side::both && !fault && info.changed_bytes > 0)
    fault = "it changes bytes between two files it records as the same";

  if (side == Side::neither) {
    printf("'%s' is neither file of this patch: ", file_path);
    if (size_a && size_b)
      puts("its size matches both files' but its checksum matches neither.");
    else if (size_a)
      puts("its size matches the original's but its checksum does not.");
    else if (size_b)
      puts("its size matches the modified file's but its checksum does not.");
    else
      printf("its size (%llu bytes) matches neither side.\n",
             static_cast<unsigned long long>(digest.size));
    if (fault) printf("The patch itself cannot be applied: %s.\n", fault);
    return false;
  }
  const char *what = side == Side::original   ? "the original"
                     : side == Side::modified ? "the modified file"
                                              : "both the original and the modified file";
  if (fault) {
    printf("'%s' is %s, but the patch cannot be applied: %s.\n", file_path, what, fault);
    return false;
  }
  const char *gives = side == Side::original   ? "applying the patch gives the modified file"
                      : side == Side::modified ? "applying the patch gives the original"
                                               : "the patch changes nothing";
  printf("'%s' is %s: %s.\n", file_path, what, gives);
  return true;
}
