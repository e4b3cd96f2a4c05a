// pmenuradioitem.h -- the Win32 part of a menu entry of an exclusive group.
#pragma once

#include "toolkit/win32/pmenucontrol.h"

namespace libtavo {

struct pMenuRadioItemNative {};

} // namespace libtavo

#include "toolkit/contract/pmenuradioitem.h"
