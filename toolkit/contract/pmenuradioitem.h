// pmenuradioitem.h -- a menu entry of a group that the portable rules keep exclusive, as every
// backend implements it. A backend's own pmenuradioitem.h defines pMenuRadioItemNative, the
// native members it adds, and then includes this header.
#pragma once

namespace libtavo {

class pMenuRadioItem : public pMenuControl, public pMenuRadioItemNative {
public:
  MenuRadioItem &self;
  orva::array<MenuRadioItem *> group; // this item's copy of its group, taken at create
  bool checked_on_attach = false;     // the first member: checked once attached

  explicit pMenuRadioItem(MenuRadioItem &self);

  // Hooks. The mark changes only through set_checked, also when the user chooses the entry.
  bool checked();
  // Shows the mark, or clears it, whatever the other members show; raises nothing.
  void set_checked(bool state);
};

} // namespace libtavo
