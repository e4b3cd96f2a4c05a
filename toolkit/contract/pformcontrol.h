// pformcontrol.h -- the platform base of every control in a window's client area, as every
// backend implements it. A backend's own pformcontrol.h defines pFormControlNative, the
// native members it adds, and then includes this header.
#pragma once

namespace libtavo {

class pFormControl : public pWidget, public pFormControlNative {
public:
  FormControl &self;

  explicit pFormControl(FormControl &self);
  ~pFormControl() override;

  // Hooks. A control is made by its own create, shown, at (0, 0) of no window (nothing of it
  // is on screen until a window attaches it), and takes the default font where it shows text.
  // Sets the control to show or to hide within its window.
  void show(bool state) override;
  // Whether the control is set to show: true from create on, also before it is attached.
  bool visible() override;
  NativeHandle handle() override;
  // Sizes the control to exactly width x height pixels, in place.
  virtual void resize(unsigned width, unsigned height);
  // Lets the user use the control, or greys it out.
  void enable(bool state);
  bool enabled();
  // Gives the control the keyboard focus.
  void focus();
};

} // namespace libtavo
