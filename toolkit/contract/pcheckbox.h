// pcheckbox.h -- a check box, as every backend implements it. A backend's own pcheckbox.h
// defines pCheckboxNative, the native members it adds, and then includes this header.
#pragma once

namespace libtavo {

class pCheckbox : public pFormControl, public pCheckboxNative {
public:
  Checkbox &self;

  explicit pCheckbox(Checkbox &self);

  // Hooks.
  // Makes the native check box of width x height showing `text`, unchecked. The user's click
  // is reported with report_press, and the mark changes only through set_checked.
  void create(unsigned width, unsigned height, const char *text);
  void set_text(const char *text);
  bool checked();
  // Shows the mark, or clears it; raises nothing.
  void set_checked(bool state);
};

} // namespace libtavo
