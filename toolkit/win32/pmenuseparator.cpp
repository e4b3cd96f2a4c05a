// pmenuseparator.cpp -- a separator line in a menu; it needs no create and raises nothing.
#include "toolkit/win32/pmenuseparator.h"

namespace libtavo {

pMenuSeparator::pMenuSeparator(MenuSeparator &self) : pMenuControl(self), self(self) {}

} // namespace libtavo
