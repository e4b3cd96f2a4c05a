// pcheckbox.cpp -- a check box that the program toggles, on the native "BUTTON" class.
#include "toolkit/win32/pcheckbox.h"

namespace libtavo {

void pCheckbox::create(unsigned width, unsigned height, const char *text) {
  // BS_CHECKBOX, not the automatic kind: a click reaches check(), which raises the event.
  create_native(*this, 0, "BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, width,
                height);
  use_default_font(*this);
}

void pCheckbox::set_text(const char *text) {
  SetWindowTextA(hwnd, text);
}

bool pCheckbox::checked() {
  return SendMessageA(hwnd, BM_GETCHECK, 0, 0) != 0;
}

void pCheckbox::set_checked(bool state) {
  SendMessageA(hwnd, BM_SETCHECK, state ? BST_CHECKED : BST_UNCHECKED, 0);
}

} // namespace libtavo
