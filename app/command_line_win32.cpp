// The files of the command line on Windows: read in its wide form, so that names in any script
// arrive whole whatever the code page, and made full paths by the system.
#include <windows.h>

#include <shellapi.h>

#include "app/patcher_windows.h"

namespace {

std::string utf8_of(const std::wstring &text) {
  int size =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), &utf8[0], size, nullptr, nullptr);
  return utf8;
}

// The name as a full path, or as given when it cannot be made one.
std::wstring full_path_of(const wchar_t *name) {
  DWORD size = GetFullPathNameW(name, 0, nullptr, nullptr);
  if (size == 0) return name;
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(name, size, &full[0], nullptr);
  if (length == 0 || length >= size) return name;
  full.resize(length);
  return full;
}

} // namespace

std::vector<std::string> file_names_of(const wchar_t *command_line) {
  std::vector<std::string> names;
  int count = 0;
  wchar_t **arguments = CommandLineToArgvW(command_line, &count);
  if (!arguments) return names;
  for (int i = 1; i < count; ++i)
    if (arguments[i][0] != L'\0') names.push_back(utf8_of(full_path_of(arguments[i])));
  LocalFree(arguments);
  return names;
}

// The narrow arguments would have passed through the code page.
std::vector<std::string> command_line_file_names(int, char **) {
  return file_names_of(GetCommandLineW());
}
