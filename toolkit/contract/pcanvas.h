// pcanvas.h -- a surface that shows a picture of 32-bit pixels from memory, as every backend
// implements it. The picture's memory is portable; showing it is the backend's. A backend's
// own pcanvas.h defines pCanvasNative, the native members it adds, and then includes this
// header.
#pragma once

namespace libtavo {

class pCanvas : public pFormControl, public pCanvasNative {
public:
  Canvas &self;
  uint32_t *buffer = nullptr; // owned; null before the first resize and when it could not be had
  unsigned pitch = 0;         // bytes per row of `buffer`
  unsigned width = 0;         // size of the picture in `buffer`, 0 when there is none
  unsigned height = 0;

  explicit pCanvas(Canvas &self);
  ~pCanvas() override;
  // Portable: gives the canvas a new, black picture of width x height, sizes the native
  // control and shows the picture.
  void resize(unsigned width, unsigned height) override;

  // Hooks.
  // Makes the native surface of width x height. It shows black where the picture does not
  // reach and all black while there is no picture (buffer null).
  void create(unsigned width, unsigned height);
  // Shows the picture as it is now in `buffer` (rows of `pitch` bytes from the top, pixels
  // 0x00RRGGBB), at the next paint at the latest.
  void redraw();
};

} // namespace libtavo
