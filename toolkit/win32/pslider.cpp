// pslider.cpp -- a track bar without tick marks, on "msctls_trackbar32".
#include "toolkit/win32/pslider.h"

namespace libtavo {

void pSlider::create(bool vertical, unsigned width, unsigned height, unsigned length) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_BOTH | TBS_NOTICKS;
  if (vertical) style |= TBS_VERT;
  create_native(*this, 0, "msctls_trackbar32", "", style, width, height);
  unsigned maximum = length - 1;
  SendMessageA(hwnd, TBM_SETRANGE, TRUE, MAKELPARAM(0, maximum));
  // The range message carries the maximum as a signed 16-bit value, which turns negative
  // from 32768 on; a longer slider gets its whole range through the message that takes the
  // full value.
  if (maximum > 0x7fff) SendMessageA(hwnd, TBM_SETRANGEMAX, TRUE, LPARAM(maximum));
  SendMessageA(hwnd, TBM_SETPAGESIZE, 0, length / 8);
  SendMessageA(hwnd, TBM_SETPOS, TRUE, 0);
}

// The track bar holds a position beyond its range at the nearest end.
void pSlider::set_position(unsigned thumb) {
  SendMessageA(hwnd, TBM_SETPOS, TRUE, LPARAM(thumb));
}

unsigned pSlider::get_position() {
  return unsigned(SendMessageA(hwnd, TBM_GETPOS, 0, 0));
}

} // namespace libtavo
