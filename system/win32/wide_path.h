// Paths as Windows' wide-character file calls take them: the program's UTF-8
// in UTF-16, and a path too long for the ordinary form in the long form.
#pragma once

#include <string>
#include <windows.h>

// The UTF-16 of UTF-8 text; empty when it is none.
inline std::wstring wide(const char *text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, &out[0], n);
  out.resize(size_t(n - 1));
  return out;
}

// The UTF-8 of UTF-16 text.
inline std::string narrow(const wchar_t *text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
  out.resize(size_t(n - 1));
  return out;
}

// The absolute form of a path, with the current folder and drive taken in,
// "." and ".." resolved and '/' turned into '\'; empty when the system cannot
// make one.
inline std::wstring full_path(const std::wstring &path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  // The length asked for may change if another thread changes the current
  // folder meanwhile: asked again until the answer fits.
  for (int tries = 0; n > 0 && tries < 4; ++tries) {
    std::wstring out(size_t(n), L'\0');
    DWORD got = GetFullPathNameW(path.c_str(), n, &out[0], nullptr);
    if (got > 0 && got < n) {
      out.resize(got);
      return out;
    }
    n = got;
  }
  return std::wstring();
}

// The path for a call that opens, makes, lists, moves, removes or asks about
// a file or folder. The ordinary form takes at most MAX_PATH characters with
// the current folder in front of a relative path, and a folder made needs
// room for a short name beneath it, so from that length on the path is made
// absolute and given the long form ("\\?\C:\...", "\\?\UNC\server\share\..."),
// which the system takes as it is, without a limit of length. A shorter path
// goes as written, as does one already in a form of the system's own
// ("\\?\", "\\.\") and a device's name.
inline std::wstring system_path(const char *path) {
  std::wstring written = wide(path);
  if (written.compare(0, 4, L"\\\\?\\") == 0 || written.compare(0, 4, L"\\\\.\\") == 0)
    return written;
  const size_t ordinary_limit = MAX_PATH - 12;
  std::wstring full = full_path(written);
  if (full.size() < ordinary_limit || full.compare(0, 4, L"\\\\.\\") == 0) return written;
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}
