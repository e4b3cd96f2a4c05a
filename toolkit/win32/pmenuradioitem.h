// pmenuradioitem.h -- a menu entry of an exclusive group.
#pragma once

#include "toolkit/win32/pmenucontrol.h"

namespace libtavo {

class pMenuRadioItem : public pMenuControl {
public:
  MenuRadioItem &self;
  orva::array<MenuRadioItem *> group;
  bool checked_on_attach = false;

  explicit pMenuRadioItem(MenuRadioItem &self);
  void create(const orva::array<MenuRadioItem *> &group, const char *text);
  bool checked();
  void check();
};

} // namespace libtavo
