// pframe.h -- a group box on the native "BUTTON" class.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

class pFrame : public pFormControl {
public:
  Frame &self;

  explicit pFrame(Frame &self);
  void create(unsigned flags, unsigned width, unsigned height, const char *text);
  void set_text(const char *text);
};

} // namespace libtavo
