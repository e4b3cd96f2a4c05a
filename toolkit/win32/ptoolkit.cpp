// ptoolkit.cpp -- the runtime: window class, default parent, font and brush, message pump,
// dialogs, the widget registry and the window procedure.
#include "toolkit/win32/ptoolkit.h"

#include "toolkit/win32/platform.h"

#include <cstring>

namespace libtavo {

uint32_t pToolkit::next_id = 100;

namespace {

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return toolkit().p->dispatch(window, message, wparam, lparam);
}

HWND owner_handle(Window *owner) {
  return owner ? owner->p.hwnd : nullptr;
}

} // namespace

pToolkit::pToolkit(Toolkit &self) : self(self) {
  memset(&os_version, 0, sizeof os_version);
  os_version.dwOSVersionInfoSize = sizeof os_version;
}

void pToolkit::init() {
  memset(&os_version, 0, sizeof os_version);
  os_version.dwOSVersionInfoSize = sizeof os_version;
  GetVersionExA(&os_version);

  HINSTANCE module = GetModuleHandleA(nullptr);
  WNDCLASSA window{};
  window.style = CS_HREDRAW | CS_VREDRAW;
  window.lpfnWndProc = window_procedure;
  window.hInstance = module;
  window.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  window.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
  window.lpszClassName = window_class;
  RegisterClassA(&window);

  InitCommonControls();
  default_hwnd = CreateWindowExA(0, window_class, "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                 module, nullptr);
  default_font = create_font("Tahoma", 9);
  black_brush = CreateSolidBrush(RGB(0, 0, 0));
}

void pToolkit::term() {
  DeleteObject(black_brush);
  black_brush = nullptr; // a canvas erased after this gets the class background instead
}

// Messages are taken and dispatched in their wide form: a typed character
// then reaches the control whole, where the narrow form would first squeeze
// it into one byte and lose every letter beyond the first 128 under the UTF-8
// code page. Windows still hands the toolkit's own procedure narrow messages.
bool pToolkit::pending() {
  MSG message;
  return PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}

bool pToolkit::run() {
  MSG message;
  if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // Treating every window as a dialog gives Tab, Enter and Escape their meaning without
    // dialog templates; the dialog is the control's window, or the window itself.
    HWND target = GetParent(message.hwnd);
    if (!target) target = message.hwnd;
    if (!IsDialogMessageW(target, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return pending();
}

FileDialog::FileDialog(Window *owner, char *filename, const char *path, const char *filter)
    : directory(path ? path : "") {
  directory.replace("/", "\\");
  native_filter(this->filter, filter);
  filename[0] = 0;
  memset(&record, 0, sizeof record);
  record.lStructSize = sizeof record;
  record.hwndOwner = owner_handle(owner);
  record.lpstrFilter = this->filter;
  record.lpstrFile = filename;
  record.nMaxFile = MAX_PATH;
  record.lpstrInitialDir = directory;
  record.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
  record.lpstrDefExt = "";
}

bool pToolkit::file_open(Window *owner, char *filename, const char *path, const char *filter) {
  FileDialog dialog(owner, filename, path, filter);
  return GetOpenFileNameA(&dialog.record);
}

bool pToolkit::file_save(Window *owner, char *filename, const char *path, const char *filter) {
  FileDialog dialog(owner, filename, path, filter);
  return GetSaveFileNameA(&dialog.record);
}

bool pToolkit::folder_select(Window *owner, char *path, uintptr_t) {
  path[0] = 0;
  BROWSEINFOA browse{};
  browse.hwndOwner = owner_handle(owner);
  browse.pszDisplayName = path;
  browse.lpszTitle = "Select Folder";
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  LPITEMIDLIST item = SHBrowseForFolderA(&browse);
  if (!item) {
    path[0] = 0; // a cancelled browser may still have written a display name
    return false;
  }
  bool chosen = SHGetPathFromIDListA(item, path);
  IMalloc *allocator = nullptr;
  if (SUCCEEDED(SHGetMalloc(&allocator))) {
    allocator->Free(item);
    allocator->Release();
  }
  if (!chosen) path[0] = 0;
  return chosen;
}

unsigned pToolkit::screen_width() {
  return GetSystemMetrics(SM_CXSCREEN);
}
unsigned pToolkit::screen_height() {
  return GetSystemMetrics(SM_CYSCREEN);
}
void pToolkit::enable_screensaver() {
  screensaver_enabled = true;
}
void pToolkit::disable_screensaver() {
  screensaver_enabled = false;
}

Widget *pToolkit::find_widget(uint32_t id) {
  for (uint32_t i = 0; i < widgets.size(); i++)
    if (widgets[i]->p.id == id) return widgets[i];
  return nullptr;
}

HFONT pToolkit::create_font(const char *face, unsigned points) {
  HDC screen = GetDC(nullptr);
  int height = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
  HFONT font = CreateFontA(height, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, face);
  ReleaseDC(nullptr, screen);
  return font;
}

uint16_t pToolkit::translate_key(unsigned key) {
  if (key == VK_ESCAPE) return 1;
  if (key >= VK_F1 && key <= VK_F12) return 2 + (key - VK_F1);
  if (key >= '1' && key <= '9') return 18 + (key - '1');
  if (key == '0') return 27;
  if (key >= 'A' && key <= 'Z') return 37 + (key - 'A');
  switch (key) {
  case VK_UP: return 89;
  case VK_DOWN: return 90;
  case VK_LEFT: return 91;
  case VK_RIGHT: return 92;
  case VK_TAB: return 93;
  case VK_RETURN: return 94;
  case VK_SPACE: return 95;
  }
  return 0;
}

LRESULT pToolkit::dispatch(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  pWidget *bound = pWidget::bound(hwnd);
  WidgetType kind = bound ? bound->self.type : WidgetType::Widget;
  pWindow *window = kind == WidgetType::Window ? static_cast<pWindow *>(bound) : nullptr;

  switch (message) {
  case WM_SYSCOMMAND: {
    // The low four bits of the command are the system's own.
    WPARAM command = wparam & 0xfff0;
    if ((command == SC_SCREENSAVE || command == SC_MONITORPOWER) && !screensaver_enabled) return 0;
    break;
  }

  case WM_SIZE:
    // The status bar lays itself out along the bottom edge when told of a size change.
    if (window) SendMessageA(window->statusbar, WM_SIZE, 0, 0);
    break;

  case WM_CLOSE:
    if (!window) break;
    // Never default processing: that would destroy the window.
    if (!window->self.on_close) return 1;
    return raise(window->self.on_close, EventType::Close, 0, window->self) ? 1 : 0;

  case WM_ERASEBKGND: {
    HBRUSH brush = nullptr;
    if (window)
      brush = window->background;
    else if (kind == WidgetType::Canvas)
      brush = black_brush;
    if (!brush) break;
    // Fill the device context that the request carries: beginning a paint here instead would
    // take the window's pending update from its WM_PAINT and leave any other target (a
    // print, a capture) unerased.
    RECT rect;
    GetClientRect(hwnd, &rect);
    FillRect(HDC(wparam), &rect, brush);
    return 1;
  }

  case WM_PAINT:
    if (kind == WidgetType::Canvas) static_cast<pCanvas *>(bound)->paint();
    break;

  case WM_KEYDOWN:
  case WM_KEYUP:
    if (window) {
      bool down = message == WM_KEYDOWN;
      raise(down ? window->self.on_key_down : window->self.on_key_up,
            down ? EventType::KeyDown : EventType::KeyUp, translate_key(wparam), window->self);
    }
    break;

  case WM_ENTERMENULOOP:
    if (window) raise(window->self.on_menu_enter, EventType::MenuEnter, 0, window->self);
    break;

  case WM_COMMAND:
    if (Widget *widget = find_widget(LOWORD(wparam))) command(*widget, HIWORD(wparam));
    break;

  case WM_HSCROLL:
  case WM_VSCROLL: {
    // lparam is the sending control; a window's own scroll bars send none and find nothing.
    Widget *widget = find_widget(GetDlgCtrlID(HWND(lparam)));
    if (!widget || widget->type != WidgetType::Slider) break;
    Slider &slider = static_cast<Slider &>(*widget);
    unsigned position = slider.get_position();
    if (position != slider.p.position && slider.on_change) {
      slider.p.position = position;
      raise(slider.on_change, EventType::Change, position, slider);
    }
    break;
  }

  case WM_NOTIFY: {
    Widget *widget = find_widget(LOWORD(wparam));
    if (!widget || widget->type != WidgetType::Listbox || !lparam) break;
    Listbox &list = static_cast<Listbox &>(*widget);
    const NMHDR &header = *reinterpret_cast<const NMHDR *>(lparam);
    if (header.code == LVN_ITEMCHANGED) {
      const NMLISTVIEW &change = *reinterpret_cast<const NMLISTVIEW *>(lparam);
      // Only the row that ends up both focused and selected is news.
      if ((change.uChanged & LVIF_STATE) &&
          SendMessageA(list.p.hwnd, LVM_GETITEMSTATE, change.iItem, LVIS_FOCUSED) &&
          SendMessageA(list.p.hwnd, LVM_GETITEMSTATE, change.iItem, LVIS_SELECTED))
        raise(list.on_change, EventType::Change, list.get_selection(), list);
    } else if (header.code == LVN_ITEMACTIVATE) {
      raise(list.on_activate, EventType::Activate, list.get_selection(), list);
    }
    break;
  }
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// A command from a control or menu entry, whichever window received it: a press for buttons
// and menu entries whatever the notification, a selection change for combo boxes.
void pToolkit::command(Widget &widget, unsigned notification) {
  switch (widget.type) {
  case WidgetType::MenuItem: {
    MenuItem &item = static_cast<MenuItem &>(widget);
    raise(item.on_press, EventType::Press, 0, item);
    break;
  }
  case WidgetType::MenuCheckItem: {
    MenuCheckItem &item = static_cast<MenuCheckItem &>(widget);
    item.check(!item.checked());
    break;
  }
  case WidgetType::MenuRadioItem: static_cast<MenuRadioItem &>(widget).check(); break;
  case WidgetType::Button: {
    Button &button = static_cast<Button &>(widget);
    raise(button.on_press, EventType::Press, 0, button);
    break;
  }
  case WidgetType::Checkbox: {
    Checkbox &box = static_cast<Checkbox &>(widget);
    box.check(!box.checked());
    break;
  }
  case WidgetType::Radiobox: static_cast<Radiobox &>(widget).check(); break;
  case WidgetType::Combobox: {
    if (notification != CBN_SELCHANGE) break;
    Combobox &combo = static_cast<Combobox &>(widget);
    int selection = combo.get_selection();
    if (selection != combo.p.selection && combo.on_change) {
      combo.p.selection = selection;
      raise(combo.on_change, EventType::Change, selection, combo);
    }
    break;
  }
  default: break;
  }
}

} // namespace libtavo
