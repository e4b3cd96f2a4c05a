// ptoolkit.h -- the Win32 runtime: window class, default parent, font and brush, message pump,
// dialogs and the window procedure.
#pragma once

#include "toolkit/win32/pwidget.h"

namespace libtavo {

struct pToolkitNative {
  static constexpr const char *window_class = "tavo_window";

  OSVERSIONINFOA os_version;   // filled by init; tests may lower it to try the old-OS paths
  HWND default_hwnd = nullptr; // hidden parent of every control not yet attached
  HFONT default_font = nullptr;
  HBRUSH black_brush = nullptr; // erases canvases

  pToolkitNative();

  // The toolkit's key code of a native virtual key; 0 for keys it does not report.
  static uint16_t translate_key(unsigned virtual_key);
  // `points` high at the screen's pixels per inch.
  static HFONT create_font(const char *face, unsigned points);
};

} // namespace libtavo

#include "toolkit/contract/ptoolkit.h"

namespace libtavo {

// Every message of every native window of the toolkit's class comes here.
LRESULT dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Appends the arguments of a command line in its wide form after the program's own name, in
// UTF-8, split as the system splits them (quotes group, an empty argument stays).
void arguments_of(orva::lstring &arguments, const wchar_t *command_line);

// The native record of an open or save dialog, with the texts it points into; it must stay
// where it was built.
struct FileDialog {
  // The control identifier of the button that chooses the folder shown.
  static constexpr WORD folder_button_id = 0x7A10;

  orva::string directory; // the starting directory with "\" separators
  orva::string filter;    // NUL-separated description and pattern pairs, closed by a second NUL
  OPENFILENAMEA record;
  // When the dialog offers the folder: its own part below the system's controls, a template
  // in memory of one push button; the title of the dialog's words to the user; and the folder
  // the button chose, empty until then.
  HGLOBAL folder_part = nullptr;
  const char *title = "";
  char chosen_folder[MAX_PATH] = "";

  FileDialog(Window *owner, char *filename, const char *path, const char *filter,
             const char *folder_button);
  ~FileDialog();
  FileDialog(const FileDialog &) = delete;
  FileDialog &operator=(const FileDialog &) = delete;
};

} // namespace libtavo
