// pcombobox.h -- a drop-down list.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

class pCombobox : public pFormControl {
public:
  Combobox &self;
  int selection = 0; // last set by the program or last reported to on_change

  explicit pCombobox(Combobox &self);
  void create(unsigned flags, unsigned width, unsigned height, const char *text);
  void add_item(const char *text);
  void set_selection(int index);
  int get_selection();
  void reset();
};

} // namespace libtavo
