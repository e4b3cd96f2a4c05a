// file_drop.h -- a drop of files as the shell hands it to a window: a DROPFILES record in
// movable global memory with the wide names after it, each closed by a NUL and the list by a
// second one. The receiver of WM_DROPFILES releases it.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace file_drop {

inline std::wstring wide(const std::string &utf8) {
  std::wstring text(utf8.size() + 1, L'\0');
  text.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &text[0], int(text.size())) - 1);
  return text;
}

// `point` is in the client coordinates of the window, or in screen coordinates when the drop
// fell on its frame (`in_frame`).
inline HDROP make(const std::vector<std::string> &names, POINT point, bool in_frame = false) {
  std::wstring list;
  for (const std::string &name : names) list += wide(name) + L'\0';
  // Readers step over the first name before they look for the closing NUL, so a list of none
  // still has two.
  list.append(names.empty() ? 2 : 1, L'\0');
  size_t bytes = list.size() * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + bytes);
  DROPFILES *drop = static_cast<DROPFILES *>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = point;
  drop->fNC = in_frame;
  drop->fWide = TRUE;
  memcpy(reinterpret_cast<char *>(drop) + sizeof(DROPFILES), list.data(), bytes);
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

// Drops the names on `window` as the shell would; the window has handled it on return.
inline HDROP send(HWND window, const std::vector<std::string> &names, POINT point,
                  bool in_frame = false) {
  HDROP drop = make(names, point, in_frame);
  SendMessageW(window, WM_DROPFILES, WPARAM(drop), 0);
  return drop;
}

// Whether the receiver released the drop.
inline bool released(HDROP drop) {
  return GlobalFlags(drop) == GMEM_INVALID_HANDLE;
}

} // namespace file_drop
