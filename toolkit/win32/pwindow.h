// pwindow.h -- a top-level window with its hidden twin, status bar and menu bar.
#pragma once

#include "toolkit/win32/pwidget.h"

namespace libtavo {

class pWindow : public pWidget {
public:
  struct Status {
    pWindow *window;
    void show(bool state);
    void hide();
    bool visible();
    void set_text(const char *text);
  } status;

  struct Menu {
    pWindow *window;
    void show(bool state);
    void hide();
    bool visible();
  } menu;

  Window &self;
  HWND hwnd = nullptr;
  // Never shown; same class, style, title and menu bar as hwnd, so that its client size tells
  // the frame's size for any requested size.
  HWND twin = nullptr;
  HICON icon = nullptr;
  HMENU menubar = nullptr;
  HWND statusbar = nullptr;
  HBRUSH background = nullptr; // null: the class background
  uint8_t opacity = 255;
  bool is_fullscreen = false;
  bool is_centered = false;
  unsigned width = 0; // the client size last asked for
  unsigned height = 0;

  explicit pWindow(Window &self);

  void show(bool state) override;
  void hide() override;
  bool visible() override;
  HWND handle() override;
  ~pWindow() override;

  void create(unsigned style, unsigned width, unsigned height, const char *title);
  void set_text(const char *title);
  void focus();
  bool focused();
  void minimize();
  void resize(unsigned width, unsigned height);
  void move(int x, int y);
  unsigned client_width();
  unsigned client_height();
  void fullscreen();
  void unfullscreen();
  void set_background_color(uint8_t red, uint8_t green, uint8_t blue);
  void set_opacity(uint8_t value);
  void set_icon(unsigned width, unsigned height, const uint32_t *pixels);
  void attach(FormControl &control, int x, int y);
  void attach(Window &child, int x, int y);
  void attach(MenuGroup &group);
  void move(FormControl &control, int x, int y);
  void move(Window &child, int x, int y);

  // The premultiplied form of a 0xAARRGGBB pixel that an OS without per-pixel alpha in icons
  // (older than 5.1) draws as intended: each colour scaled by alpha / 256, alpha made 255.
  static uint32_t opaque_pixel(uint32_t pixel);
};

} // namespace libtavo
