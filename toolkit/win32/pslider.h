// pslider.h -- the Win32 part of a track bar: the native "msctls_trackbar32" class.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

struct pSliderNative {};

} // namespace libtavo

#include "toolkit/contract/pslider.h"
