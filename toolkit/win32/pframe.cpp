// pframe.cpp -- a group box on the native "BUTTON" class.
#include "toolkit/win32/pframe.h"

namespace libtavo {

pFrame::pFrame(Frame &self) : pFormControl(self), self(self) {}

void pFrame::create(unsigned, unsigned width, unsigned height, const char *text) {
  create_native(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, width, height);
  use_default_font();
}

void pFrame::set_text(const char *text) {
  set_native_text(text);
}

} // namespace libtavo
