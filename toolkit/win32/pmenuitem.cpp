// pmenuitem.cpp -- a plain menu entry. (Not built yet: every operation does nothing.)
#include "toolkit/win32/pmenuitem.h"

namespace libtavo {

pMenuItem::pMenuItem(MenuItem &self) : pMenuControl(self), self(self) {}

void pMenuItem::create(const char *) {}

} // namespace libtavo
