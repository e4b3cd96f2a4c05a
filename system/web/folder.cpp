// Folders on the page: the browser hands the page single files only, so no
// folder can be listed or written there.
#include "system/folder.h"

PathInfo path_info(const char *) {
  return PathInfo();
}

bool list_folder(const char *, std::vector<FolderEntry> &) {
  return false;
}

bool folder_folds_case(const char *) {
  return false;
}

bool system_keeps_windows_names() {
  return false;
}

bool make_folder(const char *, write_fault *fault) {
  *fault = write_fault::other;
  return false;
}

bool remove_folder(const char *) {
  return false;
}

void set_executable(const char *, bool) {}

bool move_unflushed(const char *, const char *, write_fault *fault) {
  *fault = write_fault::other;
  return false;
}

void flush_folder(const char *) {}
