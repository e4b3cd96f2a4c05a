// pmenuitem.h -- the Win32 part of a plain menu entry: nothing native of its own.
#pragma once

#include "toolkit/win32/pmenucontrol.h"

namespace libtavo {

struct pMenuItemNative {};

} // namespace libtavo

#include "toolkit/contract/pmenuitem.h"
