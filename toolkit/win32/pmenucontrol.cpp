// pmenucontrol.cpp -- platform base of every menu entry. (Not built yet.)
#include "toolkit/win32/pmenucontrol.h"

namespace libtavo {

pMenuControl::pMenuControl(MenuControl &self) : pWidget(self), self(self) {}
pMenuControl::~pMenuControl() {
  delete[] text;
}

void pMenuControl::enable(bool) {}
void pMenuControl::disable() {
  enable(false);
}
bool pMenuControl::enabled() {
  return true;
}

} // namespace libtavo
