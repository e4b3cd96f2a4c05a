// pframe.cpp -- a group box on the native "BUTTON" class.
#include "toolkit/win32/pframe.h"

namespace libtavo {

void pFrame::create(unsigned width, unsigned height, const char *text) {
  create_native(*this, 0, "BUTTON", text, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, width, height);
  use_default_font(*this);
}

void pFrame::set_text(const char *text) {
  SetWindowTextA(hwnd, text);
}

} // namespace libtavo
