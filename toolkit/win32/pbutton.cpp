// pbutton.cpp -- a push button on the native "BUTTON" class.
#include "toolkit/win32/pbutton.h"

namespace libtavo {

pButton::pButton(Button &self) : pFormControl(self), self(self) {}

void pButton::create(unsigned, unsigned width, unsigned height, const char *text) {
  create_native(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP, width, height);
  use_default_font();
}

void pButton::set_text(const char *text) {
  set_native_text(text);
}

} // namespace libtavo
