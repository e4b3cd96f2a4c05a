// pslider.h -- a track bar, as every backend implements it. A backend's own pslider.h defines
// pSliderNative, the native members it adds, and then includes this header.
#pragma once

namespace libtavo {

class pSlider : public pFormControl, public pSliderNative {
public:
  Slider &self;
  unsigned position = 0; // where the program last put it or where on_change last reported it

  explicit pSlider(Slider &self);

  // Hooks.
  // Makes the native track bar of width x height, vertical or horizontal, without tick marks:
  // positions 0 to length - 1 (length is at least 1), a page of length / 8, the thumb at 0.
  // Every move of the thumb by the user is reported with report_change.
  void create(bool vertical, unsigned width, unsigned height, unsigned length);
  // Puts the thumb at `position`, or at the nearest end when it lies beyond; raises nothing.
  void set_position(unsigned position);
  unsigned get_position();
};

} // namespace libtavo
