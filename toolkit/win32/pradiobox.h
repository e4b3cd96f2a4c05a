// pradiobox.h -- a radio button of a group that the program keeps exclusive, on "BUTTON".
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

class pRadiobox : public pFormControl {
public:
  Radiobox &self;
  orva::array<Radiobox *> group; // this box's copy of its group, taken at create

  explicit pRadiobox(Radiobox &self);
  void create(const orva::array<Radiobox *> &group, unsigned flags, unsigned width, unsigned height,
              const char *text);
  void set_text(const char *text);
  bool checked();
  void check();
};

} // namespace libtavo
