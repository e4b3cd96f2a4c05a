// pmenucontrol.h -- platform base of every menu entry.
#pragma once

#include "toolkit/win32/pwidget.h"

namespace libtavo {

// An entry is addressed in its menu by its widget identifier, so every operation here works
// once the entry has been attached to a group and has no effect before.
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

  // Keeps a copy of the caption; null is taken as empty.
  void set_caption(const char *caption);
  // The caption to append with: empty before create.
  const char *caption() const { return text ? text : ""; }
  // The entry's native state bits (MFS_...), 0 when it is in no menu.
  UINT state();
};

} // namespace libtavo
