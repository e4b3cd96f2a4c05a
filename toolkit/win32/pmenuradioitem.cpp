// pmenuradioitem.cpp -- a menu entry of an exclusive group. (Not built yet: every operation does
// nothing.)
#include "toolkit/win32/pmenuradioitem.h"

namespace libtavo {

pMenuRadioItem::pMenuRadioItem(MenuRadioItem &self) : pMenuControl(self), self(self) {}

void pMenuRadioItem::create(const orva::array<MenuRadioItem *> &, const char *) {}
bool pMenuRadioItem::checked() {
  return false;
}
void pMenuRadioItem::check() {}

} // namespace libtavo
