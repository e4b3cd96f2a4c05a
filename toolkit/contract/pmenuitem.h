// pmenuitem.h -- a plain menu entry, as every backend implements it: it has no hooks of its
// own. A backend's own pmenuitem.h defines pMenuItemNative, the native members it adds, and
// then includes this header.
#pragma once

namespace libtavo {

class pMenuItem : public pMenuControl, public pMenuItemNative {
public:
  MenuItem &self;

  explicit pMenuItem(MenuItem &self);
};

} // namespace libtavo
