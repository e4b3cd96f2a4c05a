// pmenucontrol.h -- the platform base of every menu entry, as every backend implements it:
// the caption is portable. An entry's hooks act on the menu it was attached to, so the portable
// classes call them only once it is attached (before, enabled() answers true and checked()
// false without them). A backend's
// own pmenucontrol.h defines pMenuControlNative, the native members it adds, and then includes
// this header.
#pragma once

namespace libtavo {

class pMenuControl : public pWidget, public pMenuControlNative {
public:
  MenuControl &self;
  char *text = nullptr;  // owned copy of the caption
  bool attached = false; // appended to a created group's menu

  explicit pMenuControl(MenuControl &self);
  ~pMenuControl() override;

  // Portable: keeps a copy of the caption; null is taken as empty.
  void set_caption(const char *caption);
  // The caption to show: empty before create.
  const char *caption() const { return text ? text : ""; }

  // Hooks.
  // Lets the user choose the entry, or greys it out.
  void enable(bool state);
  bool enabled();
};

} // namespace libtavo
