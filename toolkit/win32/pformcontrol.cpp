// pformcontrol.cpp -- platform base of every control that sits in a window's client area.
#include "toolkit/win32/pformcontrol.h"

#include "toolkit/win32/ptoolkit.h"

namespace libtavo {

pFormControl::pFormControl(FormControl &self) : pWidget(self), self(self) {}

void pFormControl::show(bool state) {
  ShowWindow(hwnd, state ? SW_SHOWNORMAL : SW_HIDE);
}
void pFormControl::hide() {
  show(false);
}
bool pFormControl::visible() {
  return GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE;
}
HWND pFormControl::handle() {
  return hwnd;
}
pFormControl::~pFormControl() {}

void pFormControl::resize(unsigned width, unsigned height) {
  SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
}

void pFormControl::enable(bool state) {
  EnableWindow(hwnd, state);
}
void pFormControl::disable() {
  enable(false);
}
bool pFormControl::enabled() {
  return !(GetWindowLongA(hwnd, GWL_STYLE) & WS_DISABLED);
}
void pFormControl::focus() {
  SetFocus(hwnd);
}

void pFormControl::create_native(DWORD extended_style, const char *native_class, const char *text,
                                 DWORD style, unsigned width, unsigned height) {
  hwnd = CreateWindowExA(extended_style, native_class, text ? text : "", style, 0, 0, width, height,
                         toolkit().p->default_hwnd, reinterpret_cast<HMENU>(UINT_PTR(id)),
                         GetModuleHandleA(nullptr), nullptr);
}

void pFormControl::use_default_font() {
  SendMessageA(hwnd, WM_SETFONT, WPARAM(toolkit().p->default_font), 0);
}

void pFormControl::set_native_text(const char *text) {
  SetWindowTextA(hwnd, text ? text : "");
}

} // namespace libtavo
