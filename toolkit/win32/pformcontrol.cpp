// pformcontrol.cpp -- the Win32 part of every control's platform class: its native window.
#include "toolkit/win32/pformcontrol.h"

#include "toolkit/win32/ptoolkit.h"

namespace libtavo {

void pFormControl::show(bool state) {
  ShowWindow(hwnd, state ? SW_SHOWNORMAL : SW_HIDE);
}
bool pFormControl::visible() {
  // Tests the control's own style bit, so a control shown inside a hidden parent still counts as
  // visible.
  return GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE;
}
NativeHandle pFormControl::handle() {
  return reinterpret_cast<NativeHandle>(hwnd);
}

void pFormControl::resize(unsigned width, unsigned height) {
  // SWP_NOMOVE and SWP_NOZORDER make the call ignore the zero position and the null insert-after
  // handle.
  SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
}

void pFormControl::enable(bool state) {
  EnableWindow(hwnd, state);
}
bool pFormControl::enabled() {
  return !(GetWindowLongA(hwnd, GWL_STYLE) & WS_DISABLED);
}
void pFormControl::focus() {
  SetFocus(hwnd);
}

void create_native(pFormControl &control, DWORD extended_style, const char *native_class,
                   const char *text, DWORD style, unsigned width, unsigned height) {
  // Needs default_hwnd to exist already, because a WS_CHILD window cannot be made without a
  // parent. dispatch later finds the widget by this id in WM_COMMAND and WM_NOTIFY.
  control.hwnd = CreateWindowExA(
      extended_style, native_class, text, style, 0, 0, width, height, toolkit().p->default_hwnd,
      reinterpret_cast<HMENU>(UINT_PTR(control.id)), GetModuleHandleA(nullptr), nullptr);
}

void use_default_font(pFormControl &control) {
  // The zero lparam asks for no immediate redraw.
  SendMessageA(control.hwnd, WM_SETFONT, WPARAM(toolkit().p->default_font), 0);
}

} // namespace libtavo
