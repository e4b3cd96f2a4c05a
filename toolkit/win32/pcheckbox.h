// pcheckbox.h -- a check box that the program toggles, on the native "BUTTON" class.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

class pCheckbox : public pFormControl {
public:
  Checkbox &self;

  explicit pCheckbox(Checkbox &self);
  void create(unsigned flags, unsigned width, unsigned height, const char *text);
  void set_text(const char *text);
  bool checked();
  void check(bool state);
  void uncheck();
};

} // namespace libtavo
