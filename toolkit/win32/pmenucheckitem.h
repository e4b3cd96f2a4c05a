// pmenucheckitem.h -- the Win32 part of a menu entry with a check mark.
#pragma once

#include "toolkit/win32/pmenucontrol.h"

namespace libtavo {

struct pMenuCheckItemNative {};

} // namespace libtavo

#include "toolkit/contract/pmenucheckitem.h"
