// pprogressbar.cpp -- a smooth meter from 0 to 100, on "msctls_progress32".
#include "toolkit/win32/pprogressbar.h"

namespace libtavo {

void pProgressbar::create(unsigned width, unsigned height) {
  create_native(*this, 0, "msctls_progress32", "", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, width,
                height);
  // MAKELPARAM packs the minimum into the low word and the maximum into the high word.
  SendMessageA(hwnd, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  SendMessageA(hwnd, PBM_SETSTEP, 1, 0);
}

void pProgressbar::set_progress(unsigned value) {
  // The control holds a value beyond its range at the nearest end: 150 reads back as 100.
  SendMessageA(hwnd, PBM_SETPOS, value, 0);
}

unsigned pProgressbar::get_progress() {
  return unsigned(SendMessageA(hwnd, PBM_GETPOS, 0, 0));
}

} // namespace libtavo
