// pmenucheckitem.h -- a menu entry with a check mark.
#pragma once

#include "toolkit/win32/pmenucontrol.h"

namespace libtavo {

class pMenuCheckItem : public pMenuControl {
public:
  MenuCheckItem &self;
  explicit pMenuCheckItem(MenuCheckItem &self);
  void create(const char *text);
  bool checked();
  void check(bool state);
  void uncheck();
};

} // namespace libtavo
