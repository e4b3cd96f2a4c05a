// pmenuseparator.h -- the Win32 part of a separator line in a menu: nothing native of its own.
#pragma once

#include "toolkit/win32/pmenucontrol.h"

namespace libtavo {

struct pMenuSeparatorNative {};

} // namespace libtavo

#include "toolkit/contract/pmenuseparator.h"
