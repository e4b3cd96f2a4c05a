// pwidget.h -- the Win32 part of every widget's platform class: the native window bound to it.
#pragma once

#include "toolkit/libtavo.h"
#include "toolkit/win32/native.h"

namespace libtavo {

class pWidget;

struct pWidgetNative {
  HWND binding = nullptr; // the native window bound to this object, if any

  // Unbinds the native window, which stays: messages that still arrive for it find nothing
  // instead of a destroyed object.
  ~pWidgetNative();

  // Binds this object to a native window of the toolkit's class, so that the window procedure
  // raises this widget's events for it.
  void bind(HWND window);
  // The object bound to `window`, or null.
  static pWidget *bound(HWND window);
};

} // namespace libtavo

#include "toolkit/contract/pwidget.h"
