// peditbox.h -- a single- or multi-line text field on the native "EDIT" class.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

class pEditbox : public pFormControl {
public:
  Editbox &self;

  explicit pEditbox(Editbox &self);
  void create(unsigned flags, unsigned width, unsigned height, const char *text);
  void set_text(const char *text);
  unsigned get_text(char *buffer, unsigned length);

  // The native style that the create flags ask for.
  static DWORD style(unsigned flags);
};

} // namespace libtavo
