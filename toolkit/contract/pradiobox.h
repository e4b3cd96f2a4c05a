// pradiobox.h -- a radio box of a group that the portable rules keep exclusive, as every
// backend implements it. A backend's own pradiobox.h defines pRadioboxNative, the native
// members it adds, and then includes this header.
#pragma once

namespace libtavo {

class pRadiobox : public pFormControl, public pRadioboxNative {
public:
  Radiobox &self;
  orva::array<Radiobox *> group; // this box's copy of its group, taken at create

  explicit pRadiobox(Radiobox &self);

  // Hooks.
  // Makes the native radio box of width x height showing `text`, unchecked. The user's click
  // is reported with report_press, and the mark changes only through set_checked.
  void create(unsigned width, unsigned height, const char *text);
  void set_text(const char *text);
  bool checked();
  // Shows the mark, or clears it, whatever the other members show; raises nothing.
  void set_checked(bool state);
};

} // namespace libtavo
