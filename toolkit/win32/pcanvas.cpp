// pcanvas.cpp -- a surface of 32-bit pixels drawn from memory. (Not built yet: every operation does
// nothing.)
#include "toolkit/win32/pcanvas.h"

namespace libtavo {

pCanvas::pCanvas(Canvas &self) : pFormControl(self), self(self) {}

void pCanvas::create(unsigned, unsigned, unsigned) {}
void pCanvas::resize(unsigned width, unsigned height) {
  pFormControl::resize(width, height);
}
void pCanvas::paint() {}

} // namespace libtavo
