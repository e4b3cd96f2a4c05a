// pcanvas.cpp -- a canvas on the toolkit's own window class, painted with the
// device-independent bitmap calls.
#include "toolkit/win32/pcanvas.h"

#include "toolkit/win32/ptoolkit.h"

namespace libtavo {

void pCanvas::create(unsigned area_width, unsigned area_height) {
  create_native(*this, 0, pToolkit::window_class, "", WS_CHILD, area_width, area_height);
  bind(hwnd); // the window procedure erases and paints bound canvases
  ShowWindow(hwnd, SW_SHOWNORMAL);
}

// The whole picture on every paint, whatever part was invalid.
void paint(pCanvas &canvas) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(canvas.hwnd, &paint);
  if (canvas.buffer) {
    BITMAPINFO picture{};
    picture.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    picture.bmiHeader.biPlanes = 1;
    picture.bmiHeader.biBitCount = 32;
    picture.bmiHeader.biCompression = BI_RGB;
    picture.bmiHeader.biWidth = LONG(canvas.width);
    picture.bmiHeader.biHeight = -LONG(canvas.height); // negative: rows run top-down
    picture.bmiHeader.biSizeImage = canvas.pitch * canvas.height;
    SetDIBitsToDevice(dc, 0, 0, canvas.width, canvas.height, 0, 0, 0, canvas.height, canvas.buffer,
                      &picture, DIB_RGB_COLORS);
  } else {
    RECT client;
    GetClientRect(canvas.hwnd, &client);
    FillRect(dc, &client, toolkit().p->black_brush);
  }
  EndPaint(canvas.hwnd, &paint);
}

void pCanvas::redraw() {
  InvalidateRect(hwnd, nullptr, FALSE);
}

} // namespace libtavo
