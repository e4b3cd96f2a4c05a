// pmenuseparator.h -- a separator line in a menu.
#pragma once

#include "toolkit/win32/pmenucontrol.h"

namespace libtavo {

class pMenuSeparator : public pMenuControl {
public:
  MenuSeparator &self;
  explicit pMenuSeparator(MenuSeparator &self);
};

} // namespace libtavo
