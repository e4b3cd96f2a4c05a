// pcanvas.h -- a surface of 32-bit pixels drawn from memory.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

class pCanvas : public pFormControl {
public:
  Canvas &self;
  BITMAPINFO bitmap_info;     // describes `buffer` to the drawing call: 32 bits, rows top-down
  uint32_t *buffer = nullptr; // owned; null before the first resize and when it could not be had
  unsigned pitch = 0;         // bytes per row of `buffer`
  unsigned width = 0;         // size of the picture in `buffer`, 0 when there is none
  unsigned height = 0;

  explicit pCanvas(Canvas &self);
  ~pCanvas() override;
  void create(unsigned flags, unsigned width, unsigned height);
  // Sizes the control and gives it a new, black picture of that size.
  void resize(unsigned width, unsigned height) override;
  // Draws the picture; the window procedure calls it for WM_PAINT.
  void paint();
  // Has the picture drawn again at the next paint.
  void redraw();
};

} // namespace libtavo
