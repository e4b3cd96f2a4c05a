// pformcontrol.h -- the Win32 part of every control's platform class: its native window.
#pragma once

#include "toolkit/win32/pwidget.h"

namespace libtavo {

struct pFormControlNative {
  HWND hwnd = nullptr; // null until create
};

} // namespace libtavo

#include "toolkit/contract/pformcontrol.h"

namespace libtavo {

// Makes the control's native window at (0, 0) as a child of the runtime's hidden default
// parent, with the widget identifier as its child identifier, and keeps its handle.
void create_native(pFormControl &control, DWORD extended_style, const char *native_class,
                   const char *text, DWORD style, unsigned width, unsigned height);
// Gives the control the runtime's default font.
void use_default_font(pFormControl &control);

} // namespace libtavo
