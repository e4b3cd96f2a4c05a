// plistbox.h -- the Win32 part of a list with columns: the native "SysListView32" class.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

struct pListboxNative {};

} // namespace libtavo

#include "toolkit/contract/plistbox.h"
