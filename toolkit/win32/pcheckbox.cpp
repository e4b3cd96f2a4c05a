// pcheckbox.cpp -- a check box that the program toggles, on the native "BUTTON" class.
#include "toolkit/win32/pcheckbox.h"

namespace libtavo {

pCheckbox::pCheckbox(Checkbox &self) : pFormControl(self), self(self) {}

void pCheckbox::create(unsigned, unsigned width, unsigned height, const char *text) {
  // BS_CHECKBOX, not the automatic kind: a click reaches check(), which raises the event.
  create_native(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, width, height);
  use_default_font();
}

void pCheckbox::set_text(const char *text) {
  set_native_text(text);
}

bool pCheckbox::checked() {
  return SendMessageA(hwnd, BM_GETCHECK, 0, 0) != 0;
}

void pCheckbox::check(bool state) {
  bool was_checked = checked();
  SendMessageA(hwnd, BM_SETCHECK, state ? BST_CHECKED : BST_UNCHECKED, 0);
  if (state != was_checked) raise(self.on_press, EventType::Press, state, self);
}

void pCheckbox::uncheck() {
  check(false);
}

} // namespace libtavo
