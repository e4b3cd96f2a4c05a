// pmenugroup.h -- a drop-down menu or submenu.
#pragma once

#include "toolkit/win32/pmenucontrol.h"

namespace libtavo {

class pMenuGroup : public pMenuControl {
public:
  MenuGroup &self;
  HMENU popup = nullptr;

  explicit pMenuGroup(MenuGroup &self);
  void create(const char *text);
  void attach(MenuControl &item);
};

} // namespace libtavo
