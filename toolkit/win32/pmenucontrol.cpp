// pmenucontrol.cpp -- platform base of every menu entry.
#include "toolkit/win32/pmenucontrol.h"

#include <cstring>

namespace libtavo {

pMenuControl::pMenuControl(MenuControl &self) : pWidget(self), self(self) {}
pMenuControl::~pMenuControl() {
  delete[] text;
}

void pMenuControl::enable(bool state) {
  EnableMenuItem(parent, id, MF_BYCOMMAND | (state ? MF_ENABLED : MF_GRAYED));
}

void pMenuControl::disable() {
  enable(false);
}

bool pMenuControl::enabled() {
  return !(state() & MFS_GRAYED);
}

void pMenuControl::set_caption(const char *caption) {
  if (!caption) caption = "";
  char *copy = new char[strlen(caption) + 1];
  strcpy(copy, caption);
  delete[] text;
  text = copy;
}

UINT pMenuControl::state() {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE;
  if (!GetMenuItemInfoA(parent, id, FALSE, &info)) return 0;
  return info.fState;
}

} // namespace libtavo
