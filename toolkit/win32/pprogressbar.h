// pprogressbar.h -- a meter from 0 to 100.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

class pProgressbar : public pFormControl {
public:
  Progressbar &self;
  explicit pProgressbar(Progressbar &self);
  void create(unsigned flags, unsigned width, unsigned height);
  void set_progress(unsigned value);
  unsigned get_progress();
};

} // namespace libtavo
