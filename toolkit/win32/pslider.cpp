// pslider.cpp -- a track bar without tick marks, on "msctls_trackbar32".
#include "toolkit/win32/pslider.h"

namespace libtavo {

pSlider::pSlider(Slider &self) : pFormControl(self), self(self) {}

void pSlider::create(unsigned flags, unsigned width, unsigned height, unsigned length) {
  if (length == 0) length = 1;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_BOTH | TBS_NOTICKS;
  if (flags & Slider::vertical) style |= TBS_VERT;
  create_native(0, "msctls_trackbar32", "", style, width, height);
  unsigned maximum = length - 1;
  SendMessageA(hwnd, TBM_SETRANGE, TRUE, MAKELPARAM(0, maximum));
  // The range message carries the maximum as a signed 16-bit value, which turns negative
  // from 32768 on; a longer slider gets its whole range through the message that takes the
  // full value.
  if (maximum > 0x7fff) SendMessageA(hwnd, TBM_SETRANGEMAX, TRUE, LPARAM(maximum));
  SendMessageA(hwnd, TBM_SETPAGESIZE, 0, length / 8);
  SendMessageA(hwnd, TBM_SETPOS, TRUE, 0);
}

void pSlider::set_position(unsigned position) {
  SendMessageA(hwnd, TBM_SETPOS, TRUE, LPARAM(position));
  // The track bar holds a position beyond its range at the nearest end. Remembering where
  // it really is keeps a later scroll message that moves nothing from counting as a change.
  this->position = get_position();
}

unsigned pSlider::get_position() {
  return unsigned(SendMessageA(hwnd, TBM_GETPOS, 0, 0));
}

} // namespace libtavo
