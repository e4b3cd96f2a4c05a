// platform.h -- the platform classes of the backend this build compiles.
#pragma once

#if defined(_WIN32)
#include "toolkit/win32/platform.h"
#else
#error "no toolkit backend for this platform yet"
#endif
