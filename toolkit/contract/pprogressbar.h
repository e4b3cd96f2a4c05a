// pprogressbar.h -- a meter from 0 to 100, as every backend implements it. A backend's own
// pprogressbar.h defines pProgressbarNative, the native members it adds, and then includes
// this header.
#pragma once

namespace libtavo {

class pProgressbar : public pFormControl, public pProgressbarNative {
public:
  Progressbar &self;

  explicit pProgressbar(Progressbar &self);

  // Hooks.
  // Makes the native meter of width x height, empty.
  void create(unsigned width, unsigned height);
  // Fills the meter to `value` of 100; value is at most 100.
  void set_progress(unsigned value);
  unsigned get_progress();
};

} // namespace libtavo
