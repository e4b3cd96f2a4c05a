// pbutton.h -- a push button, as every backend implements it. A backend's own pbutton.h defines
// pButtonNative, the native members it adds, and then includes this header.
#pragma once

namespace libtavo {

class pButton : public pFormControl, public pButtonNative {
public:
  Button &self;

  explicit pButton(Button &self);

  // Hooks.
  // Makes the native push button of width x height showing `text`. The user's press (a click,
  // or a key on the focused button) is reported with report_press.
  void create(unsigned width, unsigned height, const char *text);
  void set_text(const char *text);
};

} // namespace libtavo
