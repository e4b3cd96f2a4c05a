// pmenuseparator.h -- a separator line in a menu, as every backend implements it: it has no
// hooks of its own. A backend's own pmenuseparator.h defines pMenuSeparatorNative, the native
// members it adds, and then includes this header.
#pragma once

namespace libtavo {

class pMenuSeparator : public pMenuControl, public pMenuSeparatorNative {
public:
  MenuSeparator &self;

  explicit pMenuSeparator(MenuSeparator &self);
};

} // namespace libtavo
