// pmenucheckitem.cpp -- a menu entry with a check mark, set by identifier in its menu.
#include "toolkit/win32/pmenucheckitem.h"

namespace libtavo {

bool pMenuCheckItem::checked() {
  return menu_state(*this) & MFS_CHECKED;
}

void pMenuCheckItem::set_checked(bool state) {
  CheckMenuItem(parent, id, MF_BYCOMMAND | (state ? MF_CHECKED : MF_UNCHECKED));
}

} // namespace libtavo
