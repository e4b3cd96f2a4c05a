// pwindow.h -- the Win32 part of a top-level window: the window with its hidden twin, status bar
// and menu bar.
#pragma once

#include "toolkit/win32/pwidget.h"

namespace libtavo {

struct pWindowNative {
  HWND hwnd = nullptr;
  // Never shown; same class, style, title and menu bar as hwnd, so that its client size tells
  // the frame's size for any requested size.
  HWND twin = nullptr;
  HICON icon = nullptr;
  HMENU menubar = nullptr;
  HWND statusbar = nullptr;
  HBRUSH background = nullptr; // null: the class background
  HWND last_focus = nullptr;   // the control that had the keyboard when the window lost it

  // Releases the icon and the brush; the native windows go with the process.
  ~pWindowNative();

  // The premultiplied form of a 0xAARRGGBB pixel that an OS without per-pixel alpha in icons
  // (older than 5.1) draws as intended: each colour scaled by alpha / 256, alpha made 255.
  static uint32_t opaque_pixel(uint32_t pixel);
};

} // namespace libtavo

#include "toolkit/contract/pwindow.h"
