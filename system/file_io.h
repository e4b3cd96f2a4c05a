// Files of any size read and written in order through buffers of a fixed
// size: what the streaming create and apply work on.
#pragma once

#include "system/file_system.h"
#include "system/filemap.h"
#include "system/integers.h"
#include "system/shared_extents.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// A file opened for reading at any offset. While it is open under Windows,
// no one may open it for writing or delete it, as with a mapped file.
class InputFile {
public:
  InputFile() = default;
  ~InputFile() { close(); }
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;

  // False when the file is missing, unreadable or not a regular file; then
  // last_fault() says why.
  bool open(const char *path);
  // Opens `size` bytes of the file from `offset` on as a file of their own:
  // size() and read_at count from there (a patch inside a patch set). False
  // also when the file is shorter than that.
  bool open_part(const char *path, uint64 offset, uint64 size);
  void close();
  uint64 size() const { return size_; }
  // True when only a part of the file is open: its handle is then not the
  // file's to share.
  bool is_part() const { return part_; }
  filemap::fault last_fault() const { return fault_; }
  // Reads exactly n bytes at offset; false on a read error, or when the file
  // ends earlier than it did when opened (another program shortened it).
  // Several threads may read at once.
  bool read_at(uint64 offset, uint8 *into, size_t n);
  // The system's handle of the open file, for sharing its extents.
#ifdef _WIN32
  NativeFile native_handle() const {
    return NativeFile(handle_);
  }
#else
  NativeFile native_handle() const {
    return NativeFile(fd_);
  }
#endif

private:
  uint64 size_ = 0;
  uint64 base_ = 0; // where the part opened starts in the file
  bool part_ = false;
  filemap::fault fault_ = filemap::fault::none;
#ifdef _WIN32
  void *handle_ = reinterpret_cast<void *>(~std::uintptr_t(0));
#else
  int fd_ = -1;
#endif
};

// A file written from its start in order, replacing its content. A piece of
// zeros is not written but passed over, so that on systems that keep such
// holes the file takes no disk space for it; it reads as zeros all the same.
class OutputFile {
public:
  OutputFile() = default;
  ~OutputFile() { close(); }
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  bool open(const char *path);
  // Appends n bytes; false, and failed() from then on, when they cannot all be written.
  bool write(const uint8 *data, size_t n);
  // True when every byte was written and the file closed cleanly.
  bool close();
  bool failed() const { return failed_; }
  // Why the first failure happened; none while nothing failed.
  write_fault last_fault() const { return fault_; }

private:
  bool write_bytes(const uint8 *data, size_t n);
  // Moves the file position n bytes on; the size is set at close.
  bool pass_over(uint64 n);
  // Marks the file failed, with the cause of the system call that just failed.
  void note_failure();

  bool failed_ = false;
  write_fault fault_ = write_fault::none;
  bool hole_at_end_ = false; // the last piece was passed over
  uint64 position_ = 0;
#ifdef _WIN32
  void *handle_ = reinterpret_cast<void *>(~std::uintptr_t(0));
#else
  int fd_ = -1;
#endif
};

// Reads a whole file from start to end in chunks of a fixed size, on a
// thread of its own a few chunks ahead of the caller (on the caller's thread
// when no thread can be had). Chunk k holds the bytes from k * chunk_size;
// only the last is shorter. The caller may change a chunk's bytes until it
// asks for the next one.
class ChunkReader {
public:
  static constexpr size_t default_chunk_size = 1 << 20;

  explicit ChunkReader(InputFile &file, size_t chunk_size = default_chunk_size);
  ~ChunkReader();
  ChunkReader(const ChunkReader &) = delete;
  ChunkReader &operator=(const ChunkReader &) = delete;

  // False when the memory for the chunks cannot be had.
  bool start();
  // The next chunk, handing the previous one back; false at the end, or when
  // a read failed (then failed() is true).
  bool next(uint8 *&data, size_t &size);
  bool failed() const;

  struct Ring;

private:
  std::unique_ptr<Ring> ring_;
};

// Free bytes on the file system that holds `path`'s folder; false when the
// system does not tell. When `settled`, the file system first finishes the
// work it has pending: some (XFS) free a removed file's blocks a moment
// after the removal and count them as used until then.
bool free_space_for(const char *path, uint64 *free_bytes, bool settled = false);
