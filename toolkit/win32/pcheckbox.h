// pcheckbox.h -- the Win32 part of a check box: the native "BUTTON" class.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

struct pCheckboxNative {};

} // namespace libtavo

#include "toolkit/contract/pcheckbox.h"
