// pmenugroup.h -- a drop-down menu or submenu, as every backend implements it. A backend's own
// pmenugroup.h defines pMenuGroupNative, the native members it adds, and then includes this
// header.
#pragma once

namespace libtavo {

class pMenuGroup : public pMenuControl, public pMenuGroupNative {
public:
  MenuGroup &self;
  bool created = false; // create has made the native menu

  explicit pMenuGroup(MenuGroup &self);

  // Hooks.
  // Makes the native menu, empty; the caption is set.
  void create();
  // Appends the created entry to this group's menu under its caption: a group as a submenu,
  // an item, check item or radio item unchecked, a separator as a line. The user's choice of
  // an entry is reported with report_press.
  void attach(MenuControl &item);
};

} // namespace libtavo
