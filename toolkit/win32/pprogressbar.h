// pprogressbar.h -- the Win32 part of a meter: the native "msctls_progress32" class.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

struct pProgressbarNative {};

} // namespace libtavo

#include "toolkit/contract/pprogressbar.h"
