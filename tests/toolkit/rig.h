// rig.h -- helpers for the toolkit's Win32 tests: native texts, styles and sizes, and a hook
// that hears what reaches default processing. The portable helpers come from portable.h.
#pragma once

#include "tests/toolkit/portable.h"
#include "toolkit/libtavo.h"
#include "toolkit/win32/platform.h"

#include <string>
#include <vector>

namespace rig {

inline std::string window_text(HWND window) {
  char text[1024] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

inline std::string class_name(HWND window) {
  char name[256] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

inline DWORD style(HWND window) {
  return GetWindowLongA(window, GWL_STYLE);
}
// The style without the sibling clipping that the system adds to windows by itself.
inline DWORD own_style(HWND window) {
  return style(window) & ~WS_CLIPSIBLINGS;
}
inline DWORD extended_style(HWND window) {
  return GetWindowLongA(window, GWL_EXSTYLE);
}

inline RECT window_rect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

inline RECT client_rect(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return rect;
}

// A CBT hook on this thread while the object lives. It is told of every system command that
// reaches default processing, before the system carries it out, and of every window about to
// be created, with the style its creation asked for. It notes both and lets no system command
// run, so that a screen-saver request heard here starts nothing.
class CbtHook {
public:
  struct Created {
    std::string class_name;
    DWORD style;
  };
  std::vector<WPARAM> commands;
  std::vector<Created> created;

  CbtHook() {
    current() = this;
    hook = SetWindowsHookExA(WH_CBT, &CbtHook::called, nullptr, GetCurrentThreadId());
  }
  ~CbtHook() {
    UnhookWindowsHookEx(hook);
    current() = nullptr;
  }
  CbtHook(const CbtHook &) = delete;
  CbtHook &operator=(const CbtHook &) = delete;
  bool installed() const { return hook != nullptr; }

private:
  HHOOK hook;

  static CbtHook *&current() {
    static CbtHook *active = nullptr;
    return active;
  }
  static LRESULT CALLBACK called(int code, WPARAM wparam, LPARAM lparam) {
    CbtHook *self = current();
    if (self && code == HCBT_SYSCOMMAND) {
      self->commands.push_back(wparam);
      return 1; // not carried out
    }
    if (self && code == HCBT_CREATEWND) {
      const CREATESTRUCTA &create = *reinterpret_cast<CBT_CREATEWNDA *>(lparam)->lpcs;
      self->created.push_back({class_name(HWND(wparam)), DWORD(create.style)});
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }
};

} // namespace rig
