// header_check.cpp -- the toolkit's public header compiles without any platform header.
#include "toolkit/libtavo.h"

static_assert(sizeof(libtavo::Event) == 2 * sizeof(uint32_t) + sizeof(void *),
              "an event is three words");
