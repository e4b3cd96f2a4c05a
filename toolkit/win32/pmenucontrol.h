// pmenucontrol.h -- platform base of every menu entry.
#pragma once

#include "toolkit/win32/pwidget.h"

namespace libtavo {

class pMenuControl : public pWidget {
public:
  MenuControl &self;
  HMENU parent = nullptr; // the menu the entry was appended to
  char *text = nullptr;   // owned copy of the caption

  explicit pMenuControl(MenuControl &self);
  ~pMenuControl() override;

  void enable(bool state);
  void disable();
  bool enabled();
};

} // namespace libtavo
