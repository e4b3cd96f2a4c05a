// pwindow.h -- a top-level window's platform class, as every backend implements it: the
// requested size and the modes are portable state; the native window with its status bar and
// menu bar is the backend's. A backend's own pwindow.h defines pWindowNative, the native
// members it adds, and then includes this header.
#pragma once

namespace libtavo {

// Where a window's frame goes on the screen: its top-left corner and its outer size.
struct ScreenPlace {
  unsigned x, y, width, height;
};

class pWindow : public pWidget, public pWindowNative {
public:
  Window &self;
  unsigned width = 0; // the client size last asked for
  unsigned height = 0;
  bool is_centered = false; // centred on the screen whenever sized
  bool is_fullscreen = false;
  bool keeps_status_room = false;   // sized with room for the status bar, shown or not
  Button *default_button = nullptr; // what Return presses where no button has the focus
  uint8_t opacity = 255;            // 255 is opaque

  explicit pWindow(Window &self);
  ~pWindow() override;

  // Portable: fits a frame of outer_width x outer_height to the screen the runtime reports:
  // each side longer than the screen's is cut to it and placed at 0, a shorter one centred
  // (the remainder of the halving dropped). resize() places the window by it.
  static ScreenPlace place_on_screen(unsigned outer_width, unsigned outer_height);

  // Hooks.
  // Shows the window and gives it the keyboard, or hides it.
  void show(bool state) override;
  bool visible() override;
  NativeHandle handle() override;
  // Makes the native window, hidden and titled `title`, sized by resize(); its status bar
  // hidden, its menu bar empty and not shown.
  void create(const char *title);
  void set_text(const char *title);
  // Has the desktop's drops of files on the created window reported through report_drop.
  void accept_drops();
  // Gives the shown window the keyboard focus.
  void focus();
  // Whether the window is the one that has the keyboard.
  bool focused();
  // Minimizes the window; it stays and can be restored.
  void minimize();
  // Sizes the window: in full-screen mode to the whole screen; otherwise to a client area of
  // exactly width x height with the frame, the menu bar and a shown status bar (or its room,
  // when the window keeps it) around it, cut
  // to the screen, and centred on the screen when is_centered.
  void resize();
  // Moves the frame's top-left corner to (x, y) of the screen.
  void move(int x, int y);
  // The size of the client area that controls may use, without the status bar or its room, as
  // it is now.
  unsigned client_width();
  unsigned client_height();
  // Enters full-screen mode, or leaves it, as is_fullscreen says, and sizes the window anew.
  void apply_fullscreen();
  // Paints the client area's background in this colour from now on.
  void set_background_color(uint8_t red, uint8_t green, uint8_t blue);
  // Makes the window as opaque as `opacity` says.
  void apply_opacity();
  // Gives the window an icon of width x height pixels 0xAARRGGBB, rows top to bottom.
  void set_icon(unsigned width, unsigned height, const uint32_t *pixels);
  // Puts the control at (x, y) of the client area; Tab reaches it after the controls attached
  // before it.
  void attach(FormControl &control, int x, int y);
  // Embeds the created window `child` at (x, y) as a frameless panel of its client size;
  // nothing when `child` has no native window.
  void attach(Window &child, int x, int y);
  // Appends the group's menu to the menu bar and shows the bar; the client size stays.
  void attach(MenuGroup &group);
  // Moves an attached control or panel to (x, y) of the client area.
  void move(FormControl &control, int x, int y);
  void move(Window &child, int x, int y);
  // Makes default_button the one that Return presses (see Window::set_default).
  void apply_default();
  // Shows or hides the status bar along the bottom edge; resize() then makes room for it,
  // unless the window keeps that room.
  void show_status(bool state);
  bool status_visible();
  void set_status_text(const char *text);
  // Shows or hides the menu bar; resize() then makes room for it.
  void show_menu(bool state);
  bool menu_visible();
};

} // namespace libtavo
