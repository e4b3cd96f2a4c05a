// pbutton.h -- a push button on the native "BUTTON" class.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

class pButton : public pFormControl {
public:
  Button &self;

  explicit pButton(Button &self);
  void create(unsigned flags, unsigned width, unsigned height, const char *text);
  void set_text(const char *text);
};

} // namespace libtavo
