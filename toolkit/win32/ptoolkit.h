// ptoolkit.h -- the runtime: window class, default parent, font and brush, message pump,
// dialogs, the widget registry and the window procedure.
#pragma once

#include "toolkit/filter.h"
#include "toolkit/libtavo.h"
#include "toolkit/win32/native.h"

namespace libtavo {

class pToolkit {
public:
  static constexpr const char *window_class = "tavo_window";
  static uint32_t next_id; // the identifier the next platform object takes; 100 at start

  Toolkit &self;
  OSVERSIONINFOA os_version; // filled by init; tests may lower it to try the old-OS paths
  bool screensaver_enabled = true;
  HWND default_hwnd = nullptr; // hidden parent of every control not yet attached
  HFONT default_font = nullptr;
  HBRUSH black_brush = nullptr;  // erases canvases
  orva::array<Widget *> widgets; // every widget ever constructed, in construction order

  explicit pToolkit(Toolkit &self);

  void init();
  void term();
  bool pending();
  bool run();
  bool file_open(Window *owner, char *filename, const char *path, const char *filter);
  bool file_save(Window *owner, char *filename, const char *path, const char *filter);
  bool folder_select(Window *owner, char *path, uintptr_t extra);
  unsigned screen_width();
  unsigned screen_height();
  void enable_screensaver();
  void disable_screensaver();

  // The registered widget whose platform object has identifier `id`, or null.
  Widget *find_widget(uint32_t id);
  // The toolkit's key code of a native virtual key; 0 for keys it does not report.
  static uint16_t translate_key(unsigned virtual_key);
  // `points` high at the screen's pixels per inch.
  static HFONT create_font(const char *face, unsigned points);
  // Every message of every native window of the toolkit's class comes here.
  LRESULT dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // Handles a command that a control or menu entry sent.
  void command(Widget &widget, unsigned notification);
};

// The native record of an open or save dialog, with the texts it points into; it must stay
// where it was built.
struct FileDialog {
  orva::string directory; // the starting directory with "\" separators
  orva::string filter;    // NUL-separated description and pattern pairs, closed by a second NUL
  OPENFILENAMEA record;

  FileDialog(Window *owner, char *filename, const char *path, const char *filter);
  FileDialog(const FileDialog &) = delete;
  FileDialog &operator=(const FileDialog &) = delete;
};

} // namespace libtavo
