// The parts of the file system's helpers that every system shares.
#include "system/file_system.h"

std::string folder_of(const char *path) {
  const char *end = path;
  for (const char *p = path; *p; ++p) {
#ifdef _WIN32
    if (*p == '\\' || *p == ':') end = p + 1;
#endif
    if (*p == '/') end = p + 1;
  }
  return std::string(path, end);
}
