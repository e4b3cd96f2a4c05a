// pmenucheckitem.h -- a menu entry with a check mark, as every backend implements it. A
// backend's own pmenucheckitem.h defines pMenuCheckItemNative, the native members it adds, and
// then includes this header.
#pragma once

namespace libtavo {

class pMenuCheckItem : public pMenuControl, public pMenuCheckItemNative {
public:
  MenuCheckItem &self;

  explicit pMenuCheckItem(MenuCheckItem &self);

  // Hooks. The mark changes only through set_checked, also when the user chooses the entry.
  bool checked();
  // Shows the mark, or clears it; raises nothing.
  void set_checked(bool state);
};

} // namespace libtavo
