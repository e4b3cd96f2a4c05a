// The files of the command line on Linux: the arguments are the names' bytes already, made full
// paths against the current folder without asking whether the files exist.
#include <filesystem>

#include "app/patcher_windows.h"

std::vector<std::string> command_line_file_names(int argc, char **argv) {
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '\0') continue;
    std::error_code failed;
    std::filesystem::path full = std::filesystem::absolute(argv[i], failed);
    names.push_back(failed ? argv[i] : full.lexically_normal().string());
  }
  return names;
}
