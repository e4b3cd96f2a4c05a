// plabel.h -- the Win32 part of a static text: the native "STATIC" class.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

struct pLabelNative {};

} // namespace libtavo

#include "toolkit/contract/plabel.h"
