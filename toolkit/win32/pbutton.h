// pbutton.h -- the Win32 part of a push button: the native "BUTTON" class.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

struct pButtonNative {};

} // namespace libtavo

#include "toolkit/contract/pbutton.h"
