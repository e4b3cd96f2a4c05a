// pmenuseparator.cpp -- a separator line in a menu. (Not built yet: every operation does nothing.)
#include "toolkit/win32/pmenuseparator.h"

namespace libtavo {

pMenuSeparator::pMenuSeparator(MenuSeparator &self) : pMenuControl(self), self(self) {}

} // namespace libtavo
