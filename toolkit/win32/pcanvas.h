// pcanvas.h -- a surface of 32-bit pixels drawn from memory.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

class pCanvas : public pFormControl {
public:
  Canvas &self;
  explicit pCanvas(Canvas &self);
  void create(unsigned flags, unsigned width, unsigned height);
  void resize(unsigned width, unsigned height) override;
  // Draws the picture; the window procedure calls it for WM_PAINT.
  void paint();
};

} // namespace libtavo
