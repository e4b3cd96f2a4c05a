// plabel.h -- a static text on the native "STATIC" class.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

class pLabel : public pFormControl {
public:
  Label &self;

  explicit pLabel(Label &self);
  void create(unsigned flags, unsigned width, unsigned height, const char *text);
  void set_text(const char *text);
};

} // namespace libtavo
