// plabel.cpp -- a static text on the native "STATIC" class.
#include "toolkit/win32/plabel.h"

namespace libtavo {

void pLabel::create(unsigned width, unsigned height, const char *text) {
  create_native(*this, 0, "STATIC", text, WS_CHILD | WS_VISIBLE, width, height);
  use_default_font(*this);
}

void pLabel::set_text(const char *text) {
  SetWindowTextA(hwnd, text);
}

} // namespace libtavo
