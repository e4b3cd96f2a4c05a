// pmenuitem.h -- a plain menu entry.
#pragma once

#include "toolkit/win32/pmenucontrol.h"

namespace libtavo {

class pMenuItem : public pMenuControl {
public:
  MenuItem &self;
  explicit pMenuItem(MenuItem &self);
  void create(const char *text);
};

} // namespace libtavo
