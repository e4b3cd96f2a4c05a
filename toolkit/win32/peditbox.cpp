// peditbox.cpp -- a single- or multi-line text field on the native "EDIT" class.
#include "toolkit/win32/peditbox.h"

#include <climits>
#include <cstring>

namespace libtavo {

pEditbox::pEditbox(Editbox &self) : pFormControl(self), self(self) {}

DWORD pEditbox::style(unsigned flags) {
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

void pEditbox::create(unsigned flags, unsigned width, unsigned height, const char *text) {
  create_native(WS_EX_CLIENTEDGE, "EDIT", "", style(flags), width, height);
  use_default_font();
  set_text(text);
}

// The control shows a line break only for "\r\n": every bare "\n" becomes one, and stray "\r"
// are dropped first so that "\r\n" and "\n\r" do not double up.
void pEditbox::set_text(const char *text) {
  orva::string native(text ? text : "");
  native.replace("\r", "");
  native.replace("\n", "\r\n");
  set_native_text(native);
}

unsigned pEditbox::get_text(char *buffer, unsigned length) {
  // No room even for the terminator: the buffer is left alone.
  if (!buffer || !length) return 0;
  buffer[0] = 0;
  // Before create there is no text (the native call would not say so).
  if (!hwnd) return 0;
  GetWindowTextA(hwnd, buffer, length > INT_MAX ? INT_MAX : int(length));
  orva::string text(buffer);
  text.replace("\r", "");
  orva::copy_bounded(buffer, text, length);
  return unsigned(strlen(buffer));
}

} // namespace libtavo
