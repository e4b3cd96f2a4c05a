// pmenucontrol.h -- the platform base of every menu entry, as every backend implements it:
// the caption is portable. An entry's hooks act on the menu it was attached to, so they do
// nothing before it is attached (enabled() then answers true, checked() false). A backend's
// own pmenucontrol.h defines pMenuControlNative, the native members it adds, and then includes
// this header.
#pragma once

namespace libtavo {

class pMenuControl : public pWidget, public pMenuControlNative {
public:
  MenuControl &self;
  char *text = nullptr; // owned copy of the caption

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
