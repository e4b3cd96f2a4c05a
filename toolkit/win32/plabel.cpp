// plabel.cpp -- a static text on the native "STATIC" class.
#include "toolkit/win32/plabel.h"

namespace libtavo {

pLabel::pLabel(Label &self) : pFormControl(self), self(self) {}

void pLabel::create(unsigned, unsigned width, unsigned height, const char *text) {
  create_native(0, "STATIC", text, WS_CHILD | WS_VISIBLE, width, height);
  use_default_font();
}

void pLabel::set_text(const char *text) {
  set_native_text(text);
}

} // namespace libtavo
