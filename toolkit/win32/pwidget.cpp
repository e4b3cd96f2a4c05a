// pwidget.cpp -- the Win32 part of every widget's platform class: the native window bound to it.
#include "toolkit/win32/pwidget.h"

namespace libtavo {

// The window's user data holds this native part, so that an object that is gone can tell
// whether the window still points at it.
pWidgetNative::~pWidgetNative() {
  if (binding && GetWindowLongPtrA(binding, GWLP_USERDATA) == LONG_PTR(this))
    SetWindowLongPtrA(binding, GWLP_USERDATA, 0);
}

void pWidgetNative::bind(HWND window) {
  binding = window;
  SetWindowLongPtrA(window, GWLP_USERDATA, LONG_PTR(this));
}

pWidget *pWidgetNative::bound(HWND window) {
  return static_cast<pWidget *>(
      reinterpret_cast<pWidgetNative *>(GetWindowLongPtrA(window, GWLP_USERDATA)));
}

} // namespace libtavo
