// pcanvas.cpp -- a surface of 32-bit pixels drawn from memory, on the toolkit's own window class.
#include "toolkit/win32/pcanvas.h"

#include "toolkit/win32/ptoolkit.h"

#include <new>

namespace libtavo {

pCanvas::pCanvas(Canvas &self) : pFormControl(self), self(self), bitmap_info{} {
  bitmap_info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bitmap_info.bmiHeader.biPlanes = 1;
  bitmap_info.bmiHeader.biBitCount = 32;
  bitmap_info.bmiHeader.biCompression = BI_RGB;
}

pCanvas::~pCanvas() {
  delete[] buffer;
}

void pCanvas::create(unsigned, unsigned width, unsigned height) {
  create_native(0, pToolkit::window_class, "", WS_CHILD, width, height);
  bind(hwnd); // the window procedure erases and paints bound canvases
  resize(width, height);
  ShowWindow(hwnd, SW_SHOWNORMAL);
}

void pCanvas::resize(unsigned width, unsigned height) {
  delete[] buffer;
  buffer = nullptr;
  pitch = this->width = this->height = 0;
  // The bitmap description holds the sizes as signed 32-bit values, and a picture that large
  // could not be addressed anyway: such a size, like memory that cannot be had, leaves the
  // canvas without a picture, and it paints black.
  uint64_t bytes = uint64_t(width) * 4 * height;
  if (bytes && bytes <= INT32_MAX) {
    buffer = new (std::nothrow) uint32_t[size_t(width) * height](); // zero: black
    if (buffer) {
      pitch = width * 4;
      this->width = width;
      this->height = height;
    }
  }
  bitmap_info.bmiHeader.biWidth = LONG(this->width);
  bitmap_info.bmiHeader.biHeight = -LONG(this->height); // negative: rows run top-down
  bitmap_info.bmiHeader.biSizeImage = pitch * this->height;
  pFormControl::resize(width, height);
  redraw(); // a resize to the same size changes nothing on screen by itself
}

// The whole picture on every paint, whatever part was invalid.
void pCanvas::paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  if (buffer) {
    SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, buffer, &bitmap_info,
                      DIB_RGB_COLORS);
  } else {
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, toolkit().p->black_brush);
  }
  EndPaint(hwnd, &paint);
}

void pCanvas::redraw() {
  InvalidateRect(hwnd, nullptr, FALSE);
}

} // namespace libtavo
