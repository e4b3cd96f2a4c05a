// pslider.h -- a track bar.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

class pSlider : public pFormControl {
public:
  Slider &self;
  unsigned position = 0; // where the program last put it or where on_change last reported it

  explicit pSlider(Slider &self);
  void create(unsigned flags, unsigned width, unsigned height, unsigned length);
  void set_position(unsigned position);
  unsigned get_position();
};

} // namespace libtavo
