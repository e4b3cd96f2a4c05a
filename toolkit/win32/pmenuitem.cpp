// pmenuitem.cpp -- a plain menu entry; the window procedure raises its on_press.
#include "toolkit/win32/pmenuitem.h"

namespace libtavo {

pMenuItem::pMenuItem(MenuItem &self) : pMenuControl(self), self(self) {}

void pMenuItem::create(const char *text) {
  set_caption(text);
}

} // namespace libtavo
