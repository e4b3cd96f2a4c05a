// pradiobox.cpp -- a radio button on the native "BUTTON" class, of a group that the portable
// rules keep exclusive.
#include "toolkit/win32/pradiobox.h"

namespace libtavo {

void pRadiobox::create(unsigned width, unsigned height, const char *text) {
  // BS_RADIOBUTTON, not the automatic kind: check() alone decides the group's state.
  create_native(*this, 0, "BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON,
                width, height);
  use_default_font(*this);
}

void pRadiobox::set_text(const char *text) {
  SetWindowTextA(hwnd, text);
}

bool pRadiobox::checked() {
  return SendMessageA(hwnd, BM_GETCHECK, 0, 0) != 0;
}

void pRadiobox::set_checked(bool state) {
  SendMessageA(hwnd, BM_SETCHECK, state ? BST_CHECKED : BST_UNCHECKED, 0);
}

} // namespace libtavo
