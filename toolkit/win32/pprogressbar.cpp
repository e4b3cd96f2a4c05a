// pprogressbar.cpp -- a meter from 0 to 100. (Not built yet: every operation does nothing.)
#include "toolkit/win32/pprogressbar.h"

namespace libtavo {

pProgressbar::pProgressbar(Progressbar &self) : pFormControl(self), self(self) {}

void pProgressbar::create(unsigned, unsigned, unsigned) {}
void pProgressbar::set_progress(unsigned) {}
unsigned pProgressbar::get_progress() {
  return 0;
}

} // namespace libtavo
