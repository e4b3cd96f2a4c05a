// pmenuradioitem.cpp -- a menu entry of an exclusive group, marked by identifier in its menu.
#include "toolkit/win32/pmenuradioitem.h"

namespace libtavo {

bool pMenuRadioItem::checked() {
  return menu_state(*this) & MFS_CHECKED;
}

void pMenuRadioItem::set_checked(bool state) {
  CheckMenuItem(parent, id, MF_BYCOMMAND | (state ? MF_CHECKED : MF_UNCHECKED));
}

} // namespace libtavo
