// pmenugroup.h -- the Win32 part of a drop-down menu or submenu: its popup menu.
#pragma once

#include "toolkit/win32/pmenucontrol.h"

namespace libtavo {

struct pMenuGroupNative {
  HMENU popup = nullptr;
};

} // namespace libtavo

#include "toolkit/contract/pmenugroup.h"
