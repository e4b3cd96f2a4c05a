// Read access to a whole file as one block of memory, through the system's file mapping.
#pragma once

#include <cstdint>

class filemap {
public:
  // Open modes. Only mode_read is offered: the others would have to map a file
  // that is empty when opened, which no system allows; open refuses them.
  enum : unsigned { mode_read = 0, mode_write = 1, mode_readwrite = 2, mode_writeread = 3 };

  // Why the last open failed, so that a user can be told what to change.
  enum class fault {
    none,
    missing,       // no file of that name, or its folder does not exist
    folder,        // the name is a folder's
    denied,        // no permission to read it
    in_use,        // another program holds it open against readers
    not_regular,   // a device, a pipe or another special file
    too_large,     // 4 GiB or larger
    address_space, // larger than this process can map at once
    other,         // any other refusal of the system
  };

  filemap() = default;
  ~filemap() { close(); }
  filemap(const filemap &) = delete;
  filemap &operator=(const filemap &) = delete;

  // Maps the whole file read-only, releasing whatever was mapped before; false
  // when it is missing, unreadable, not a regular file, or 4 GiB or larger, and
  // then last_fault() says why. An empty file is mapped as an empty block.
  // While it is mapped on Windows, no one may open the file for writing or
  // delete it.
  bool open(const char *filename, unsigned mode);
  // Releases the mapping; does nothing when nothing is mapped. size() keeps its value.
  void close();

  // Null when nothing is mapped; never null while a file, even an empty one, is.
  const std::uint8_t *data() const { return data_; }
  std::uint32_t size() const { return size_; }
  fault last_fault() const { return fault_; }

private:
  std::uint32_t size_ = 0;
  std::uint8_t *data_ = nullptr;
  fault fault_ = fault::none;
#ifdef _WIN32
  // The native file and file-mapping handles, the invalid-handle value when closed.
  void *file_ = reinterpret_cast<void *>(~std::uintptr_t(0));
  void *mapping_ = reinterpret_cast<void *>(~std::uintptr_t(0));
#endif
};
