// pslider.h -- a track bar.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

class pSlider : public pFormControl {
public:
  Slider &self;
  unsigned position = 0; // last set by the program or last reported to on_change

  explicit pSlider(Slider &self);
  void create(unsigned flags, unsigned width, unsigned height, unsigned length);
  void set_position(unsigned position);
  unsigned get_position();
};

} // namespace libtavo
