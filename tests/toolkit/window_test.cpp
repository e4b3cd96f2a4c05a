// window_test.cpp -- creation, exact client size and placement, status bar, full screen,
// opacity, icon, focus and embedding, read back from the native windows.
#include "tests/toolkit/rig.h"

#include <gtest/gtest.h>

using namespace libtavo;
using rig::client_rect;
using rig::window_rect;

namespace {

// Gives the desktop area that the taskbar and docked bars leave free. Its corner need not be (0,
// 0): a taskbar docked at the left or top moves it, so placement is compared with this rectangle
// and not with zero.
RECT work_area() {
  RECT rect{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &rect, 0);
  return rect;
}

int screen_width() {
  return GetSystemMetrics(SM_CXSCREEN);
}
int screen_height() {
  return GetSystemMetrics(SM_CYSCREEN);
}
int width_of(RECT rect) {
  return rect.right - rect.left;
}
int height_of(RECT rect) {
  return rect.bottom - rect.top;
}

// The size asked for is the client area's, while centring applies to the outer rectangle, frame
// included, and to the whole screen rather than the work area. On a screen 1920 wide, an outer
// width of 541 would put the left edge at (1920 - 541) / 2 = 689, the division dropping the half
// pixel.
TEST(WindowCreate, CentredWindowGetsExactlyTheRequestedClientArea) {
  Window window;
  window.create(Window::center, 535, 205, "Centred");
  HWND hwnd = window.p.hwnd;
  EXPECT_EQ(535u, window.width());
  EXPECT_EQ(205u, window.height());
  EXPECT_EQ(535, client_rect(hwnd).right);
  EXPECT_EQ(205, client_rect(hwnd).bottom);
  RECT outer = window_rect(hwnd);
  EXPECT_EQ((screen_width() - width_of(outer)) / 2, outer.left);
  EXPECT_EQ((screen_height() - height_of(outer)) / 2, outer.top);
  EXPECT_EQ("tavo_window", rig::class_name(hwnd));
  EXPECT_EQ("Centred", rig::window_text(hwnd));
  EXPECT_EQ(DWORD(0x80CA0000), rig::own_style(hwnd)); // hidden until shown
  EXPECT_FALSE(window.visible());
  // The native handle leads back to the platform object that owns it. The twin must lead to
  // nothing, so that its messages are not taken for this window's.
  EXPECT_EQ(&window.p, pWidget::bound(hwnd));
  // The twin measures the frame and is never shown or bound.
  EXPECT_EQ(DWORD(0x80CA0000), rig::own_style(window.p.twin));
  EXPECT_EQ(nullptr, pWidget::bound(window.p.twin));
  EXPECT_EQ(reinterpret_cast<NativeHandle>(hwnd), window.handle());
}

TEST(WindowCreate, UncentredWindowSitsAtTheWorkAreaCorner) {
  Window window;
  window.create(0, 300, 100, nullptr);
  RECT outer = window_rect(window.p.hwnd);
  EXPECT_EQ(work_area().left, outer.left);
  EXPECT_EQ(work_area().top, outer.top);
  EXPECT_EQ(300u, window.width());
  EXPECT_EQ(100u, window.height());
  EXPECT_EQ("", rig::window_text(window.p.hwnd));
}

// Both styles must end at (0, 0). For the centred one this follows from the cut, since an outer
// size equal to the screen leaves (screen - outer) / 2 = 0; the uncentred one must leave the work
// area's corner for it.
TEST(WindowCreate, RequestLargerThanTheScreenIsCutToItAtZero) {
  for (unsigned style : {0u, Window::center}) {
    Window window;
    window.create(style, screen_width() + 100, screen_height() + 100, "Huge");
    RECT outer = window_rect(window.p.hwnd);
    EXPECT_EQ(0, outer.left) << style;
    EXPECT_EQ(0, outer.top) << style;
    EXPECT_EQ(screen_width(), width_of(outer)) << style;
    EXPECT_EQ(screen_height(), height_of(outer)) << style;
  }
}

// Windows holds a captioned window to a minimum size, so the frame alone can force a client area
// larger than these requests. The toolkit must still report the requested size, down to 0 x 0.
TEST(WindowCreate, RequestSmallerThanTheFrameStillGetsItsClientArea) {
  struct Row {
    unsigned width, height;
  } rows[] = {{150, 5}, {150, 1}, {3, 40}, {1, 1}, {0, 0}};
  for (Row &row : rows) {
    Window window;
    window.create(Window::center, row.width, row.height, "Tiny");
    EXPECT_EQ(row.width, window.width()) << row.width << " x " << row.height;
    EXPECT_EQ(row.height, window.height()) << row.width << " x " << row.height;
  }
}

TEST(WindowStatusBar, GrowsTheWindowByItsHeightAndKeepsTheClientHeight) {
  Window window;
  window.create(Window::center, 400, 200, "Status");
  RECT before = window_rect(window.p.hwnd);
  EXPECT_FALSE(window.status.visible());
  window.status.set_text("Ready");
  window.status.show(true);
  EXPECT_TRUE(window.status.visible());
  // The bar's height is read from the native control because it depends on the system's font and
  // theme. If it were 22, the outer height would grow by 22 while height() stays 200, as the bar's
  // strip does not count as client height.
  int bar = client_rect(window.p.statusbar).bottom;
  EXPECT_GT(bar, 0);
  EXPECT_EQ(height_of(before) + bar, height_of(window_rect(window.p.hwnd)));
  EXPECT_EQ(200u, window.height());
  EXPECT_EQ(400u, window.width());
  // The bar lies along the bottom edge of the client area.
  RECT bar_rect = window_rect(window.p.statusbar);
  // The bottom edge is taken in client coordinates and converted to screen coordinates, in which
  // the bar's rectangle is given.
  POINT bottom{0, client_rect(window.p.hwnd).bottom};
  ClientToScreen(window.p.hwnd, &bottom);
  EXPECT_EQ(bottom.y, bar_rect.bottom);
  EXPECT_EQ("Ready", rig::window_text(window.p.statusbar));

  window.status.hide();
  EXPECT_FALSE(window.status.visible());
  EXPECT_EQ(height_of(before), height_of(window_rect(window.p.hwnd)));
  EXPECT_EQ(200u, window.height());
}

// A window that keeps the bar's room has it below the client area from the start: the bar
// then shows and goes without moving or sizing the window, wherever the user put it.
TEST(WindowStatusBar, KeptRoomLetsTheBarComeAndGoWithoutMovingOrSizingTheWindow) {
  Window window;
  window.create(Window::center | Window::status_room, 400, 200, "Room");
  EXPECT_FALSE(window.status.visible());
  int bar = client_rect(window.p.statusbar).bottom;
  EXPECT_GT(bar, 0);
  // The native client rectangle includes the room even while the bar is hidden, whereas height()
  // leaves it out.
  EXPECT_EQ(200 + bar, client_rect(window.p.hwnd).bottom);
  EXPECT_EQ(200u, window.height());
  // Moves the window off centre first, so that a show or hide that centred it again would change
  // the rectangle compared below.
  window.move(37, 41);
  RECT before = window_rect(window.p.hwnd);
  // Ends on true because the checks after the loop need the bar showing. Each pass compares with
  // the same first rectangle, so small shifts cannot add up unnoticed.
  for (bool shown : {true, false, true}) {
    window.status.show(shown);
    EXPECT_EQ(shown, window.status.visible());
    RECT now = window_rect(window.p.hwnd);
    EXPECT_TRUE(EqualRect(&before, &now)) << shown;
    EXPECT_EQ(200u, window.height()) << shown;
    EXPECT_EQ(400u, window.width()) << shown;
  }
  // The bar lies along the bottom edge, in the room.
  RECT bar_rect = window_rect(window.p.statusbar);
  POINT bottom{0, client_rect(window.p.hwnd).bottom};
  ClientToScreen(window.p.hwnd, &bottom);
  EXPECT_EQ(bottom.y, bar_rect.bottom);
  EXPECT_EQ(bar, bar_rect.bottom - bar_rect.top);
}

TEST(WindowFullscreen, CoversTheScreenAndRestoresTheRequestedClientSize) {
  Window window;
  window.create(Window::center, 320, 240, "Full");
  window.fullscreen();
  window.fullscreen(); // twice is once
  RECT outer = window_rect(window.p.hwnd);
  EXPECT_EQ(0, outer.left);
  EXPECT_EQ(0, outer.top);
  EXPECT_EQ(screen_width(), width_of(outer));
  EXPECT_EQ(screen_height(), height_of(outer));
  EXPECT_EQ(DWORD(WS_POPUP | WS_VISIBLE), rig::own_style(window.p.hwnd));
  window.move(50, 60); // ignored in full screen
  EXPECT_EQ(0, window_rect(window.p.hwnd).left);
  // If this size were remembered, leaving full screen would give 100 x 100 instead of the 320 x
  // 240 expected below.
  window.resize(100, 100); // remembered size unchanged in full screen
  EXPECT_EQ(320u, window.p.width);

  window.unfullscreen();
  // The style from create plus WS_VISIBLE (0x10000000): the frame is back and the window still
  // shows.
  EXPECT_EQ(DWORD(0x90CA0000), rig::own_style(window.p.hwnd));
  EXPECT_EQ(320u, window.width());
  EXPECT_EQ(240u, window.height());
  window.hide();
}

TEST(WindowPlacement, MoveResizeAndTitle) {
  Window window;
  window.create(0, 200, 100, "Old");
  window.move(40, 50);
  EXPECT_EQ(40, window_rect(window.p.hwnd).left);
  EXPECT_EQ(50, window_rect(window.p.hwnd).top);
  window.resize(260, 130);
  EXPECT_EQ(260u, window.width());
  EXPECT_EQ(130u, window.height());
  EXPECT_EQ(40, window_rect(window.p.hwnd).left); // not centred: stays where it was
  window.set_text("New");
  EXPECT_EQ("New", rig::window_text(window.p.hwnd));
  window.set_text(nullptr);
  EXPECT_EQ("", rig::window_text(window.p.hwnd));
}

TEST(WindowOpacity, LayersBelowFullAndUnlayersAtFull) {
  Window window;
  window.set_opacity(100); // before create: recorded only
  EXPECT_EQ(100, window.p.opacity);
  window.create(0, 100, 100, "Glass");
  // The 100 recorded earlier does not make create layer the window; only a set_opacity on the
  // created window does.
  EXPECT_FALSE(rig::extended_style(window.p.hwnd) & WS_EX_LAYERED);

  window.set_opacity(128);
  EXPECT_TRUE(rig::extended_style(window.p.hwnd) & WS_EX_LAYERED);
  BYTE alpha = 0;
  DWORD flags = 0;
  EXPECT_TRUE(GetLayeredWindowAttributes(window.p.hwnd, nullptr, &alpha, &flags));
  EXPECT_EQ(128, alpha);
  EXPECT_EQ(DWORD(LWA_ALPHA), flags);

  window.set_opacity(255);
  EXPECT_FALSE(rig::extended_style(window.p.hwnd) & WS_EX_LAYERED);
}

// The colour bits of a window's icon, as 0xAARRGGBB.
uint32_t first_icon_pixel(HWND hwnd, WPARAM which) {
  HICON icon = reinterpret_cast<HICON>(SendMessageA(hwnd, WM_GETICON, which, 0));
  ICONINFO info{};
  // The marker matches no expected colour, so a missing icon fails the comparison in the caller.
  if (!icon || !GetIconInfo(icon, &info)) return 0xdeadbeef;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = 2;
  // A negative height asks for rows from the top down, which makes pixels[0] the top left pixel.
  // Two rows of two 32-bit pixels fill the array exactly, so the icon has to be 2 x 2.
  format.bmiHeader.biHeight = -2;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  uint32_t pixels[4] = {};
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, info.hbmColor, 0, 2, pixels, &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // GetIconInfo hands out copies of both bitmaps, which the caller must delete. The icon itself
  // stays with the window.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return pixels[0];
}

// Each colour channel becomes channel * alpha / 256, truncated, and alpha becomes 0xFF. For
// 0x40804020 alpha is 64, so 128, 64 and 32 turn into 32, 16 and 8, giving 0xFF201008.
TEST(WindowIcon, OldSystemsGetPremultipliedOpaquePixels) {
  struct Row {
    uint32_t pixel, opaque;
  } rows[] = {
      {0x80FF0000, 0xFF7F0000}, // half-transparent pure red: 128 * 255 / 256 truncated
      {0xFF102030, 0xFF0F1F2F}, // even full alpha scales by 255 / 256
      {0x00FFFFFF, 0xFF000000}, // fully transparent turns black
      {0x40804020, 0xFF201008},
  };
  for (Row &row : rows) EXPECT_EQ(row.opaque, pWindow::opaque_pixel(row.pixel)) << row.pixel;

  Window window;
  window.create(0, 100, 100, "Icon");
  const uint32_t pixels[4] = {0x80FF0000, 0x80FF0000, 0x80FF0000, 0x80FF0000};
  // A reference into the toolkit's shared state, so the versions written below are the ones
  // set_icon meets. The real version must be put back at the end, or later tests would run under a
  // false one; the loop uses EXPECT, which does not return early on a failure.
  OSVERSIONINFOA &os = toolkit().p->os_version;
  OSVERSIONINFOA real = os;
  struct Version {
    DWORD major, minor;
    // Alpha is kept from 5.1 on. The rows 4.10 and 6.0 catch a test of the minor number alone: 10
    // is above 1 yet old, 0 is below 1 yet new.
    uint32_t expected;
  } versions[] = {{5, 0, 0xFF7F0000}, {4, 10, 0xFF7F0000}, {5, 1, 0x80FF0000}, {6, 0, 0x80FF0000}};
  for (Version &version : versions) {
    os.dwMajorVersion = version.major;
    os.dwMinorVersion = version.minor;
    window.set_icon(2, 2, pixels);
    EXPECT_EQ(version.expected, first_icon_pixel(window.p.hwnd, ICON_BIG)) << version.major;
    EXPECT_EQ(version.expected, first_icon_pixel(window.p.hwnd, ICON_SMALL)) << version.major;
  }
  os = real;
}

TEST(WindowFocus, FocusShowsAHiddenWindowAndMinimizeKeepsIt) {
  Window window;
  window.create(Window::center, 200, 100, "Focus");
  EXPECT_FALSE(window.visible());
  window.focus();
  EXPECT_TRUE(window.visible());
  // Activation and minimizing may take effect only after further messages, so both are waited for
  // rather than checked at once.
  EXPECT_TRUE(rig::wait_until([&] { return window.focused(); }));
  window.minimize();
  EXPECT_TRUE(rig::wait_until([&] { return IsIconic(window.p.hwnd) != 0; }));
  EXPECT_TRUE(IsWindow(window.p.hwnd));
  ShowWindow(window.p.hwnd, SW_RESTORE);
  EXPECT_FALSE(IsIconic(window.p.hwnd));
  window.hide();
  EXPECT_FALSE(window.visible());
}

// Attaching replaces the top-level style with a plain child's and also shows the panel, which was
// never shown by itself. WS_EX_CONTROLPARENT lets Tab reach the controls inside it.
TEST(WindowAttach, EmbeddedWindowBecomesAFramelessPanelOfItsClientSize) {
  Window outer, panel, never_created;
  outer.create(0, 400, 300, "Outer");
  panel.create(0, 150, 80, "Panel");
  outer.attach(panel, 10, 20);
  HWND hwnd = panel.p.hwnd;
  EXPECT_EQ(outer.p.hwnd, GetParent(hwnd));
  EXPECT_EQ(DWORD(WS_CHILD | WS_VISIBLE), rig::own_style(hwnd));
  EXPECT_EQ(DWORD(WS_EX_CONTROLPARENT), rig::extended_style(hwnd));
  EXPECT_EQ(150, client_rect(hwnd).right);
  EXPECT_EQ(80, client_rect(hwnd).bottom);
  POINT origin{0, 0};
  // Maps the panel's client origin into the outer window's client coordinates. With no frame, that
  // origin is the panel's corner and must equal the position given to attach.
  MapWindowPoints(hwnd, outer.p.hwnd, &origin, 1);
  EXPECT_EQ(10, origin.x);
  EXPECT_EQ(20, origin.y);
  outer.move(panel, 30, 40);
  origin = {0, 0};
  MapWindowPoints(hwnd, outer.p.hwnd, &origin, 1);
  EXPECT_EQ(30, origin.x);
  EXPECT_EQ(40, origin.y);

  // Attaching does not create the native window on the caller's behalf; the handle stays null.
  outer.attach(never_created, 0, 0); // nothing to embed
  EXPECT_EQ(nullptr, never_created.p.hwnd);
}

} // namespace
