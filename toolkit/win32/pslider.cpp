// pslider.cpp -- a track bar. (Not built yet: every operation does nothing.)
#include "toolkit/win32/pslider.h"

namespace libtavo {

pSlider::pSlider(Slider &self) : pFormControl(self), self(self) {}

void pSlider::create(unsigned, unsigned, unsigned, unsigned) {}
void pSlider::set_position(unsigned position) {
  this->position = position;
}
unsigned pSlider::get_position() {
  return 0;
}

} // namespace libtavo
