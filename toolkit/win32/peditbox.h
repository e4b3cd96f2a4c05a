// peditbox.h -- the Win32 part of a text field: the native "EDIT" class.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

struct pEditboxNative {
  // The native style that the create flags ask for.
  static DWORD style(unsigned flags);
};

} // namespace libtavo

#include "toolkit/contract/peditbox.h"
