// peditbox.cpp -- a single- or multi-line text field on the native "EDIT" class.
#include "toolkit/win32/peditbox.h"

#include <climits>

namespace libtavo {

DWORD pEditboxNative::style(unsigned flags) {
  DWORD style = WS_CHILD | WS_VISIBLE;
  if (flags & Editbox::vscroll_on)
    style |= WS_VSCROLL;
  else if (!(flags & Editbox::vscroll_off))
    style |= ES_AUTOVSCROLL;
  if (flags & Editbox::hscroll_on)
    style |= WS_HSCROLL;
  else if (!(flags & Editbox::hscroll_off))
    style |= ES_AUTOHSCROLL;
  // A multi-line field keeps Enter and Tab for itself, so it is no tab stop.
  style |= flags & Editbox::multiline ? ES_MULTILINE | ES_WANTRETURN : WS_TABSTOP;
  if (flags & Editbox::readonly) style |= ES_READONLY;
  return style;
}

void pEditbox::create(unsigned flags, unsigned width, unsigned height) {
  create_native(*this, WS_EX_CLIENTEDGE, "EDIT", "", style(flags), width, height);
  use_default_font(*this);
}

// The control shows a line break only for "\r\n". A multi-line control reports only the
// user's changes of its text, a one-line control every change.
void pEditbox::set_text(const char *text) {
  orva::string native(text);
  native.replace("\n", "\r\n");
  SetWindowTextA(hwnd, native);
  if (GetWindowLongA(hwnd, GWL_STYLE) & ES_MULTILINE) report_change(self);
}

// The native text keeps its "\r\n", and the cut counts them.
void pEditbox::get_text(char *buffer, unsigned length) {
  GetWindowTextA(hwnd, buffer, length > INT_MAX ? INT_MAX : int(length));
}

} // namespace libtavo
