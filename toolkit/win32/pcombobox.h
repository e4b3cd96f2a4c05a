// pcombobox.h -- the Win32 part of a drop-down list: the native "COMBOBOX" class.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

struct pComboboxNative {};

} // namespace libtavo

#include "toolkit/contract/pcombobox.h"
