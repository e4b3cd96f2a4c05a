// rig.h -- helpers for the toolkit's tests: pumping through the toolkit and polling.
#pragma once

#include "toolkit/libtavo.h"
#include "toolkit/win32/platform.h"

#include <string>

namespace rig {

// Dispatches through the toolkit every message already queued.
inline void pump() {
  while (libtavo::toolkit().pending()) libtavo::toolkit().run();
}

// Pumps and polls until `done` holds or `seconds` have passed; returns whether it held.
// Windows under Wine take a moment to react, so tests never sleep a fixed time.
template <typename Condition>
bool wait_until(Condition done, double seconds = 5) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > DWORD(seconds * 1000)) return false;
    pump();
    Sleep(5);
  }
  return true;
}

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

// Records every event a slot receives.
struct Recorder {
  int calls = 0;
  libtavo::Event last{};
  uintptr_t result = 0; // what the handler answers

  uintptr_t handle(libtavo::Event event) {
    calls++;
    last = event;
    return result;
  }
  libtavo::Slot slot() { return orva::bind_member(&Recorder::handle, this); }
};

} // namespace rig
