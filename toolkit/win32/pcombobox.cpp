// pcombobox.cpp -- a drop-down list, on the native "COMBOBOX" class.
#include "toolkit/win32/pcombobox.h"

namespace libtavo {

void pCombobox::create(unsigned width, unsigned height) {
  // 200 is the height with the list dropped down; the closed height is set below.
  create_native(*this, WS_EX_CLIENTEDGE, "COMBOBOX", "",
                WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_HASSTRINGS | CBS_DROPDOWNLIST, width, 200);
  use_default_font(*this);
  // The closed control is its selection field plus a fixed border, so a field of the
  // requested height less that border makes the control `height` pixels tall. Some
  // platforms keep a field a little taller than asked for; a second pass corrects by what
  // the first one missed.
  int field = int(SendMessageA(hwnd, CB_GETITEMHEIGHT, WPARAM(-1), 0));
  for (int pass = 0; pass < 2; pass++) {
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    int missing = int(height) - (rect.bottom - rect.top);
    if (missing == 0) break;
    field += missing;
    SendMessageA(hwnd, CB_SETITEMHEIGHT, WPARAM(-1), field);
  }
}

void pCombobox::add_item(const char *text) {
  SendMessageA(hwnd, CB_ADDSTRING, 0, LPARAM(text));
}

unsigned pCombobox::count() {
  return unsigned(SendMessageA(hwnd, CB_GETCOUNT, 0, 0));
}

void pCombobox::set_selection(int index) {
  SendMessageA(hwnd, CB_SETCURSEL, index, 0);
}

int pCombobox::get_selection() {
  return int(SendMessageA(hwnd, CB_GETCURSEL, 0, 0));
}

void pCombobox::reset() {
  SendMessageA(hwnd, CB_RESETCONTENT, 0, 0);
}

} // namespace libtavo
