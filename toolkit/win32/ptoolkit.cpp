// ptoolkit.cpp -- the Win32 runtime: window class, default parent, font and brush, message pump,
// dialogs and the question, and the window procedure.
#include "toolkit/win32/ptoolkit.h"

#include "toolkit/keys.h"
#include "toolkit/win32/platform.h"

#include <cderr.h>
#include <cstring>

namespace libtavo {

namespace {

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return dispatch(window, message, wparam, lparam);
}

HWND owner_handle(Window *owner) {
  return owner ? owner->p.hwnd : nullptr;
}

// The files of a drop in their wide form, so that names of any script come whole, as UTF-8,
// and the point of the drop in the window's client area; the drop itself is released here,
// before any handler runs. A point in the frame comes in screen coordinates.
void take_drop(Window &window, HDROP drop) {
  orva::vector<orva::string> names;
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; i++) {
    UINT length = DragQueryFileW(drop, i, nullptr, 0);
    orva::vector<wchar_t> wide;
    wide[length] = 0;
    if (DragQueryFileW(drop, i, &wide[0], length + 1) != length || !length) continue;
    int size = WideCharToMultiByte(CP_UTF8, 0, &wide[0], -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) continue;
    orva::string name;
    name.reserve(uint32_t(size));
    WideCharToMultiByte(CP_UTF8, 0, &wide[0], -1, name, size, nullptr, nullptr);
    names[names.size()] = name;
  }
  POINT point{0, 0};
  if (!DragQueryPoint(drop, &point)) ScreenToClient(window.p.hwnd, &point);
  DragFinish(drop);
  report_drop(window, names, point.x, point.y);
}

// A command from a control or menu entry, whichever window received it: a press for buttons,
// boxes and menu entries whatever the notification, a selection change for combo boxes, a
// change of the text for edit boxes.
void command(Widget &widget, unsigned notification) {
  switch (widget.type) {
  case WidgetType::Combobox:
    if (notification == CBN_SELCHANGE) report_change(widget);
    break;
  case WidgetType::Editbox:
    if (notification == EN_CHANGE) report_change(widget);
    break;
  default: report_press(widget); break;
  }
}

// What Return presses in `window`: the push button that has the focus, else the window's
// default button while it can be used; null when neither. The dialog handling of the message
// pump asks for it and then sends its command as a click would.
Button *return_target(pWindow &window) {
  HWND focus = GetFocus();
  if (focus && IsChild(window.hwnd, focus)) {
    Widget *focused = toolkit().p->find_widget(GetDlgCtrlID(focus));
    if (focused && focused->type == WidgetType::Button) return static_cast<Button *>(focused);
  }
  Button *fallback = window.default_button;
  return fallback && fallback->enabled() ? fallback : nullptr;
}

} // namespace

pToolkitNative::pToolkitNative() {
  memset(&os_version, 0, sizeof os_version);
  os_version.dwOSVersionInfoSize = sizeof os_version;
}

void pToolkit::init() {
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

void pToolkit::run() {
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
}

namespace {

// The template of a dialog's part that holds one push button of `text`, in the dialog's own
// font: DLGTEMPLATE, its empty menu, class and title, the font, then one DLGITEMTEMPLATE of the
// button class with its text and no creation data, each on a DWORD boundary. Sizes are in
// dialog units.
HGLOBAL folder_part_template(const char *text) {
  const wchar_t face[] = L"MS Shell Dlg";
  int text_length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  size_t words = 9 + 3 + 1 + sizeof face / 2 + 9 + 2 + size_t(text_length) + 1 + 1;
  HGLOBAL memory = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, words * sizeof(WORD));
  if (!memory) return nullptr;
  WORD *at = static_cast<WORD *>(memory);
  DLGTEMPLATE &part = *reinterpret_cast<DLGTEMPLATE *>(at);
  part.style = WS_CHILD | WS_CLIPSIBLINGS | DS_CONTROL | DS_3DLOOK | DS_SETFONT;
  part.cdit = 1;
  part.cx = 100;
  part.cy = 20;
  at += 9 + 3;
  *at++ = 8; // points
  memcpy(at, face, sizeof face);
  at += sizeof face / 2;
  if ((at - static_cast<WORD *>(memory)) % 2) at++;
  DLGITEMTEMPLATE &button = *reinterpret_cast<DLGITEMTEMPLATE *>(at);
  button.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  button.x = 5;
  button.y = 2;
  button.cx = 90;
  button.cy = 14;
  button.id = FileDialog::folder_button_id;
  at += 9;
  *at++ = 0xFFFF;
  *at++ = 0x0080; // the button class
  MultiByteToWideChar(CP_UTF8, 0, text, -1, reinterpret_cast<wchar_t *>(at), text_length);
  return memory;
}

// The folder button's press: the folder the dialog shows becomes the choice and the dialog
// ends. A place that is no folder of the file system (the desktop's own places) has no path
// and chooses nothing; a path too long is refused as a file's name is.
UINT_PTR CALLBACK folder_part_hook(HWND part, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(part, DWLP_USER, reinterpret_cast<OPENFILENAMEA *>(lparam)->lCustData);
    return TRUE;
  }
  if (message != WM_COMMAND || LOWORD(wparam) != FileDialog::folder_button_id ||
      HIWORD(wparam) != BN_CLICKED)
    return FALSE;
  FileDialog &dialog = *reinterpret_cast<FileDialog *>(GetWindowLongPtrA(part, DWLP_USER));
  HWND whole = GetParent(part);
  char folder[2 * MAX_PATH];
  LRESULT length = SendMessageA(whole, CDM_GETFOLDERPATH, sizeof folder, LPARAM(folder));
  if (length <= 1) return TRUE;
  if (length > MAX_PATH) {
    MessageBoxA(whole, pToolkit::name_too_long, dialog.title, MB_OK | MB_ICONWARNING);
    return TRUE;
  }
  strcpy(dialog.chosen_folder, folder);
  PostMessageA(whole, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

} // namespace

// The filter's entries as the dialog takes them: each name, NUL, its patterns separated by
// ";", NUL; the string's own terminator then closes the list with the second NUL.
FileDialog::FileDialog(Window *owner, char *filename, const char *path, const char *entries_text,
                       const char *folder_button)
    : directory(path ? path : "") {
  directory.replace("/", "\\");
  orva::vector<FileFilter> entries;
  file_filters(entries, entries_text);
  filter = "";
  for (uint32_t i = 0; i < entries.size(); i++) {
    filter.append(entries[i].name).append("|");
    for (uint32_t j = 0; j < entries[i].patterns.size(); j++)
      filter.append(j ? ";" : "").append(entries[i].patterns[j]);
    filter.append("|");
  }
  // Neither a name nor a pattern holds a "|": each marks where a NUL goes.
  for (char *c = filter; *c; c++)
    if (*c == '|') *c = 0;
  filename[0] = 0;
  memset(&record, 0, sizeof record);
  record.lStructSize = sizeof record;
  record.hwndOwner = owner_handle(owner);
  record.lpstrFilter = filter;
  record.lpstrFile = filename;
  record.nMaxFile = MAX_PATH;
  record.lpstrInitialDir = directory;
  record.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
  record.lpstrDefExt = "";
  if (folder_button && (folder_part = folder_part_template(folder_button))) {
    record.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE;
    record.hInstance = static_cast<HINSTANCE>(folder_part);
    record.lpfnHook = folder_part_hook;
    record.lCustData = LPARAM(this);
  }
}

FileDialog::~FileDialog() {
  if (folder_part) GlobalFree(folder_part);
}

namespace {

// Runs the dialog until a name that fits is chosen or the user cancels: a longer name is
// refused with a word to the user, and the dialog comes again.
bool run_file_dialog(BOOL(APIENTRY *dialog)(OPENFILENAMEA *), FileDialog &record,
                     const char *title) {
  record.title = title;
  while (!dialog(&record.record)) {
    strcpy(record.record.lpstrFile, record.chosen_folder);
    if (record.chosen_folder[0]) return true;
    if (CommDlgExtendedError() != FNERR_BUFFERTOOSMALL) return false;
    MessageBoxA(record.record.hwndOwner, pToolkit::name_too_long, title, MB_OK | MB_ICONWARNING);
  }
  return true;
}

} // namespace

bool pToolkit::file_open(Window *owner, char *filename, const char *path, const char *filter,
                         const char *folder_button) {
  FileDialog dialog(owner, filename, path, filter, folder_button);
  return run_file_dialog(GetOpenFileNameA, dialog, "Open");
}

bool pToolkit::file_save(Window *owner, char *filename, const char *path, const char *filter,
                         const char *folder_button) {
  FileDialog dialog(owner, filename, path, filter, folder_button);
  return run_file_dialog(GetSaveFileNameA, dialog, "Save As");
}

bool pToolkit::folder_select(Window *owner, char *path) {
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

// The system's message box: its default button is the second, No.
bool pToolkit::ask(Window *owner, const char *title, const char *question) {
  return MessageBoxA(owner_handle(owner), question, title,
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

unsigned pToolkit::screen_width() {
  return GetSystemMetrics(SM_CXSCREEN);
}
unsigned pToolkit::screen_height() {
  return GetSystemMetrics(SM_CYSCREEN);
}

// The narrow arguments would have passed through the code page.
void pToolkit::arguments(orva::lstring &arguments) {
  arguments_of(arguments, GetCommandLineW());
}

void arguments_of(orva::lstring &arguments, const wchar_t *command_line) {
  int count = 0;
  wchar_t **split = CommandLineToArgvW(command_line, &count);
  if (!split) return;
  for (int i = 1; i < count; ++i) {
    int size = WideCharToMultiByte(CP_UTF8, 0, split[i], -1, nullptr, 0, nullptr, nullptr);
    orva::string &argument = arguments[arguments.size()];
    argument.reserve(uint32_t(size));
    WideCharToMultiByte(CP_UTF8, 0, split[i], -1, argument, size, nullptr, nullptr);
  }
  LocalFree(split);
}
// The window procedure reads screensaver_enabled with every system command.
void pToolkit::apply_screensaver() {}

HFONT pToolkitNative::create_font(const char *face, unsigned points) {
  HDC screen = GetDC(nullptr);
  int height = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
  HFONT font = CreateFontA(height, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, face);
  ReleaseDC(nullptr, screen);
  return font;
}

// The digit and letter keys' virtual keys are their upper-case characters.
uint16_t pToolkitNative::translate_key(unsigned key) {
  static const KeyRun runs[] = {
      {VK_ESCAPE, "escape", 1}, {VK_F1, "f1", 12},        {'1', "num_1", 9},
      {'0', "num_0", 1},        {'A', "a", 26},           {VK_UP, "up", 1},
      {VK_DOWN, "down", 1},     {VK_LEFT, "left", 1},     {VK_RIGHT, "right", 1},
      {VK_TAB, "tab", 1},       {VK_RETURN, "return", 1}, {VK_SPACE, "spacebar", 1},
  };
  return key_code_in(runs, key);
}

LRESULT dispatch(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  pToolkit &runtime = *toolkit().p;
  pWidget *bound = pWidget::bound(hwnd);
  WidgetType kind = bound ? bound->self.type : WidgetType::Widget;
  pWindow *window = kind == WidgetType::Window ? static_cast<pWindow *>(bound) : nullptr;

  switch (message) {
  case WM_SYSCOMMAND: {
    // The low four bits of the command are the system's own.
    WPARAM command = wparam & 0xfff0;
    if ((command == SC_SCREENSAVE || command == SC_MONITORPOWER) && !runtime.screensaver_enabled)
      return 0;
    break;
  }

  case WM_SIZE:
    // The status bar lays itself out along the bottom edge when told of a size change.
    if (window) SendMessageA(window->statusbar, WM_SIZE, 0, 0);
    break;

  case WM_ACTIVATE:
    // The system's default gives a window that becomes active the keyboard itself; the
    // control that had it when the window was left gets it back instead, as in a dialog.
    if (!window) break;
    if (LOWORD(wparam) == WA_INACTIVE) {
      HWND focus = GetFocus();
      window->last_focus = IsChild(hwnd, focus) ? focus : nullptr;
    } else if (window->last_focus && IsChild(hwnd, window->last_focus) &&
               IsWindowVisible(window->last_focus) && IsWindowEnabled(window->last_focus)) {
      SetFocus(window->last_focus);
      return 0;
    }
    break;

  case DM_GETDEFID:
    if (window)
      if (Button *target = return_target(*window)) return MAKELRESULT(target->p.id, DC_HASDEFID);
    break;

  case WM_CLOSE:
    // Never default processing for a window: that would destroy it.
    if (window) return report_close(window->self);
    break;

  case WM_ERASEBKGND: {
    HBRUSH brush = nullptr;
    if (window)
      brush = window->background;
    else if (kind == WidgetType::Canvas)
      brush = runtime.black_brush;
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
    if (kind == WidgetType::Canvas) paint(*static_cast<pCanvas *>(bound));
    break;

  case WM_KEYDOWN:
  case WM_KEYUP:
    if (window) report_key(window->self, message == WM_KEYDOWN, pToolkit::translate_key(wparam));
    break;

  case WM_DROPFILES:
    // Whoever receives a drop releases it.
    if (window)
      take_drop(window->self, HDROP(wparam));
    else
      DragFinish(HDROP(wparam));
    return 0;

  case WM_ENTERMENULOOP:
    if (window) report_menu_enter(window->self);
    break;

  case WM_COMMAND:
    if (Widget *widget = runtime.find_widget(LOWORD(wparam))) command(*widget, HIWORD(wparam));
    break;

  case WM_HSCROLL:
  case WM_VSCROLL: {
    // lparam is the sending control; a window's own scroll bars send none and find nothing.
    Widget *widget = runtime.find_widget(GetDlgCtrlID(HWND(lparam)));
    if (widget && widget->type == WidgetType::Slider) report_change(*widget);
    break;
  }

  case WM_NOTIFY: {
    Widget *widget = runtime.find_widget(LOWORD(wparam));
    if (!widget || widget->type != WidgetType::Listbox || !lparam) break;
    Listbox &list = static_cast<Listbox &>(*widget);
    const NMHDR &header = *reinterpret_cast<const NMHDR *>(lparam);
    if (header.code == LVN_ITEMCHANGED) {
      const NMLISTVIEW &change = *reinterpret_cast<const NMLISTVIEW *>(lparam);
      // Only the row that ends up both focused and selected is news.
      if ((change.uChanged & LVIF_STATE) &&
          SendMessageA(list.p.hwnd, LVM_GETITEMSTATE, change.iItem, LVIS_FOCUSED) &&
          SendMessageA(list.p.hwnd, LVM_GETITEMSTATE, change.iItem, LVIS_SELECTED))
        report_change(list);
    } else if (header.code == LVN_ITEMACTIVATE) {
      report_activate(list);
    }
    break;
  }
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

} // namespace libtavo
