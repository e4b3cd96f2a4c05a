// pmenucontrol.cpp -- the Win32 part of every menu entry.
#include "toolkit/win32/pmenucontrol.h"

namespace libtavo {

void pMenuControl::enable(bool state) {
  EnableMenuItem(parent, id, MF_BYCOMMAND | (state ? MF_ENABLED : MF_GRAYED));
}

bool pMenuControl::enabled() {
  return !(menu_state(*this) & MFS_GRAYED);
}

UINT menu_state(pMenuControl &entry) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE;
  if (!GetMenuItemInfoA(entry.parent, entry.id, FALSE, &info)) return 0;
  return info.fState;
}

} // namespace libtavo
