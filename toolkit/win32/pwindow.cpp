// pwindow.cpp -- the Win32 part of a top-level window: the window with its hidden twin, status
// bar and menu bar.
#include "toolkit/win32/pwindow.h"

#include "toolkit/win32/pformcontrol.h"
#include "toolkit/win32/pmenugroup.h"
#include "toolkit/win32/ptoolkit.h"

#include <cstring>

namespace libtavo {

namespace {

// Caption, system menu and minimize box; no maximize box and no sizing border.
constexpr DWORD window_style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD fullscreen_style = WS_POPUP | WS_VISIBLE;

RECT client_rect(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return rect;
}

// The status bar takes its height from its font whenever it is told of a size, so that it
// has one before the window has ever been sized.
unsigned status_bar_height(HWND bar) {
  SendMessageA(bar, WM_SIZE, 0, 0);
  return client_rect(bar).bottom;
}

} // namespace

void pWindow::show(bool state) {
  ShowWindow(hwnd, state ? SW_SHOWNORMAL : SW_HIDE);
  if (state) SetFocus(hwnd);
}

bool pWindow::visible() {
  return GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE;
}
NativeHandle pWindow::handle() {
  return reinterpret_cast<NativeHandle>(hwnd);
}

pWindowNative::~pWindowNative() {
  if (icon) DestroyIcon(icon);
  if (background) DeleteObject(background);
}

void pWindow::create(const char *caption) {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  HINSTANCE module = GetModuleHandleA(nullptr);
  hwnd = CreateWindowExA(0, pToolkit::window_class, caption, window_style, work.left, work.top,
                         width, height, nullptr, nullptr, module, nullptr);
  twin = CreateWindowExA(0, pToolkit::window_class, caption, window_style, work.left, work.top,
                         width, height, nullptr, nullptr, module, nullptr);
  menubar = CreateMenu();
  statusbar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD, 0, 0, 0, 0, hwnd, nullptr, module,
                              nullptr);
  bind(hwnd);
  resize();
}

void pWindow::set_text(const char *title) {
  SetWindowTextA(hwnd, title);
}

// The shell then posts WM_DROPFILES to the window for files dropped on it or on its controls.
void pWindow::accept_drops() {
  DragAcceptFiles(hwnd, true);
}

void pWindow::focus() {
  SetFocus(hwnd);
}

bool pWindow::focused() {
  return GetForegroundWindow() == hwnd;
}

// Minimizes; the window is not destroyed.
void pWindow::minimize() {
  CloseWindow(hwnd);
}

void pWindow::resize() {
  unsigned screen_width = toolkit().screen_width();
  unsigned screen_height = toolkit().screen_height();
  if (is_fullscreen) {
    SetWindowPos(hwnd, nullptr, 0, 0, screen_width, screen_height, SWP_NOZORDER | SWP_FRAMECHANGED);
    return;
  }

  // The twin's frame is this window's frame: outer size minus client size is what the frame,
  // caption and menu bar take. Each measurement changes the twin's frame, so that it lays out
  // its menu bar anew: the bar takes another line when groups were attached since the last
  // measurement, or when it has less width.
  const UINT measure = SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED;
  unsigned twin_width = width, twin_height = height;
  SetWindowPos(twin, nullptr, 0, 0, twin_width, twin_height, measure);
  RECT client = client_rect(twin);
  if (client.right <= 0 || client.bottom <= 0) {
    // A request smaller than the frame leaves no client area to measure by: measure again
    // with the twin taller or wider by the screen's size.
    if (client.right <= 0) twin_width += screen_width;
    if (client.bottom <= 0) twin_height += screen_height;
    SetWindowPos(twin, nullptr, 0, 0, twin_width, twin_height, measure);
    client = client_rect(twin);
  }
  unsigned outer_width = width + (twin_width - client.right);
  if (menu_visible() && twin_width != outer_width) {
    // The bar wraps by the width it has: measure its height with this window's outer width.
    twin_width = outer_width;
    SetWindowPos(twin, nullptr, 0, 0, twin_width, twin_height, measure);
    client = client_rect(twin);
  }
  unsigned outer_height = height + (twin_height - client.bottom);
  if (status_visible() || keeps_status_room) outer_height += status_bar_height(statusbar);

  ScreenPlace place = place_on_screen(outer_width, outer_height);
  UINT flags = SWP_NOZORDER | SWP_FRAMECHANGED;
  if (!is_centered) flags |= SWP_NOMOVE;
  SetWindowPos(hwnd, nullptr, place.x, place.y, place.width, place.height, flags);
}

void pWindow::move(int x, int y) {
  SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

unsigned pWindow::client_width() {
  return client_rect(hwnd).right;
}

unsigned pWindow::client_height() {
  unsigned usable = client_rect(hwnd).bottom;
  if (status_visible() || keeps_status_room) usable -= client_rect(statusbar).bottom;
  return usable;
}

void pWindow::apply_fullscreen() {
  SetWindowLongA(hwnd, GWL_STYLE, is_fullscreen ? fullscreen_style : window_style | WS_VISIBLE);
  resize();
}

void pWindow::set_background_color(uint8_t red, uint8_t green, uint8_t blue) {
  if (background) DeleteObject(background);
  background = CreateSolidBrush(RGB(red, green, blue));
}

void pWindow::apply_opacity() {
  LONG extended = GetWindowLongA(hwnd, GWL_EXSTYLE);
  if (opacity != 255) {
    SetWindowLongA(hwnd, GWL_EXSTYLE, extended | WS_EX_LAYERED);
    SetLayeredWindowAttributes(hwnd, 0, opacity, LWA_ALPHA);
  } else {
    SetWindowLongA(hwnd, GWL_EXSTYLE, extended & ~WS_EX_LAYERED);
    SetLayeredWindowAttributes(hwnd, 0, 0, 0);
  }
  InvalidateRect(hwnd, nullptr, true);
}

uint32_t pWindowNative::opaque_pixel(uint32_t pixel) {
  uint32_t alpha = pixel >> 24;
  uint32_t red = (pixel >> 16 & 0xff) * alpha / 256;
  uint32_t green = (pixel >> 8 & 0xff) * alpha / 256;
  uint32_t blue = (pixel & 0xff) * alpha / 256;
  return 0xff000000 | red << 16 | green << 8 | blue;
}

void pWindow::set_icon(unsigned icon_width, unsigned icon_height, const uint32_t *pixels) {
  if (icon) DestroyIcon(icon);
  icon = nullptr;
  // The AND mask: one bit per pixel, rows padded to 16 bits, all clear (the alpha decides).
  size_t mask_pitch = (icon_width + 15) / 16 * 2;
  uint8_t *mask = new uint8_t[mask_pitch * icon_height]();
  size_t count = size_t(icon_width) * icon_height;
  uint32_t *colours = new uint32_t[count]();
  if (pixels && count) memcpy(colours, pixels, count * sizeof(uint32_t));

  const OSVERSIONINFOA &os = toolkit().p->os_version;
  if (os.dwMajorVersion < 5 || (os.dwMajorVersion == 5 && os.dwMinorVersion == 0))
    for (size_t i = 0; i < count; i++) colours[i] = opaque_pixel(colours[i]);

  icon = CreateIcon(GetModuleHandleA(nullptr), icon_width, icon_height, 1, 32, mask,
                    reinterpret_cast<BYTE *>(colours));
  SendMessageA(hwnd, WM_SETICON, ICON_SMALL, LPARAM(icon));
  SendMessageA(hwnd, WM_SETICON, ICON_BIG, LPARAM(icon));
  delete[] mask;
  delete[] colours;
}

void pWindow::attach(FormControl &control, int x, int y) {
  HWND child = control.p.hwnd;
  SetWindowPos(child, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetParent(child, hwnd);
  // Each control goes to the bottom of its siblings, so Tab follows the order of attach.
  SetWindowPos(child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
}

void pWindow::attach(Window &child, int x, int y) {
  HWND panel = child.p.hwnd;
  RECT client = client_rect(panel);
  ShowWindow(panel, SW_HIDE);
  SetWindowLongA(panel, GWL_STYLE, WS_CHILD);
  // Tab navigation enters the panel's controls.
  SetWindowLongA(panel, GWL_EXSTYLE, WS_EX_CONTROLPARENT);
  SetParent(panel, hwnd);
  SetWindowPos(panel, nullptr, x, y, client.right, client.bottom, SWP_NOZORDER | SWP_FRAMECHANGED);
  ShowWindow(panel, SW_SHOWNORMAL);
}

void pWindow::move(FormControl &control, int x, int y) {
  SetWindowPos(control.p.hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void pWindow::move(Window &child, int x, int y) {
  SetWindowPos(child.p.hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The window procedure finds the default button when Return asks for it.
void pWindow::apply_default() {}

// Told of the window's size first: a window that keeps the bar's room is not sized anew for it.
void pWindow::show_status(bool state) {
  if (state) SendMessageA(statusbar, WM_SIZE, 0, 0);
  ShowWindow(statusbar, state ? SW_SHOWNORMAL : SW_HIDE);
}

bool pWindow::status_visible() {
  return GetWindowLongA(statusbar, GWL_STYLE) & WS_VISIBLE;
}

void pWindow::set_status_text(const char *text) {
  SendMessageA(statusbar, SB_SETTEXTA, 0, LPARAM(text));
}

void pWindow::attach(MenuGroup &group) {
  AppendMenuA(menubar, MF_POPUP, UINT_PTR(group.p.popup), group.p.caption());
  // A bar already on screen shows a new entry only once it is drawn again, and the entry may
  // take it onto another line: the window is sized anew around the client area asked for.
  if (menu_visible())
    DrawMenuBar(hwnd);
  else
    show_menu(true);
  resize();
}

// The twin carries the same bar, so that the client size applied next accounts for it.
void pWindow::show_menu(bool state) {
  HMENU bar = state ? menubar : nullptr;
  SetMenu(hwnd, bar);
  SetMenu(twin, bar);
}

bool pWindow::menu_visible() {
  return GetMenu(hwnd) != nullptr;
}

} // namespace libtavo
