// pmenucontrol.h -- the Win32 part of every menu entry: the menu it was appended to, where it is
// addressed by its widget identifier.
#pragma once

#include "toolkit/win32/pwidget.h"

namespace libtavo {

struct pMenuControlNative {
  HMENU parent = nullptr; // the menu the entry was appended to
};

} // namespace libtavo

#include "toolkit/contract/pmenucontrol.h"

namespace libtavo {

// The entry's native state bits (MFS_...), 0 when it is in no menu.
UINT menu_state(pMenuControl &entry);

} // namespace libtavo
