// pbutton.cpp -- a push button on the native "BUTTON" class; its command reaches the window
// procedure.
#include "toolkit/win32/pbutton.h"

namespace libtavo {

void pButton::create(unsigned width, unsigned height, const char *text) {
  create_native(*this, 0, "BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP, width, height);
  use_default_font(*this);
}

void pButton::set_text(const char *text) {
  SetWindowTextA(hwnd, text);
}

} // namespace libtavo
