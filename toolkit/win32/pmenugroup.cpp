// pmenugroup.cpp -- a drop-down menu or submenu. (Not built yet: every operation does nothing.)
#include "toolkit/win32/pmenugroup.h"
#include "toolkit/win32/pwindow.h"

namespace libtavo {

pMenuGroup::pMenuGroup(MenuGroup &self) : pMenuControl(self), self(self) {}

void pMenuGroup::create(const char *) {}
void pMenuGroup::attach(MenuControl &) {}

// The window's menu bar.
void pWindow::attach(MenuGroup &) {}
void pWindow::Menu::show(bool) {}
void pWindow::Menu::hide() {
  show(false);
}
bool pWindow::Menu::visible() {
  return false;
}

} // namespace libtavo
