// pmenucheckitem.cpp -- a menu entry with a check mark. (Not built yet: every operation does
// nothing.)
#include "toolkit/win32/pmenucheckitem.h"

namespace libtavo {

pMenuCheckItem::pMenuCheckItem(MenuCheckItem &self) : pMenuControl(self), self(self) {}

void pMenuCheckItem::create(const char *) {}
bool pMenuCheckItem::checked() {
  return false;
}
void pMenuCheckItem::check(bool) {}
void pMenuCheckItem::uncheck() {
  check(false);
}

} // namespace libtavo
