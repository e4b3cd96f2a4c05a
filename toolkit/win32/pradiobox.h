// pradiobox.h -- the Win32 part of a radio box: the native "BUTTON" class.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

struct pRadioboxNative {};

} // namespace libtavo

#include "toolkit/contract/pradiobox.h"
