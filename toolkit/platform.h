// platform.h -- the platform classes of the backend this build compiles: the build names its
// umbrella header in TAVO_PLATFORM_HEADER (toolkit/win32/platform.h, toolkit/gtk/platform.h).
#pragma once

#include TAVO_PLATFORM_HEADER
