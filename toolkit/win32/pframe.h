// pframe.h -- the Win32 part of a group box: the native "BUTTON" class.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

struct pFrameNative {};

} // namespace libtavo

#include "toolkit/contract/pframe.h"
