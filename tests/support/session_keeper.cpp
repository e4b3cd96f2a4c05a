// The Wine session's keeper: a Windows program with one hidden window and a
// message loop, started once per Wine session (scripts/wine-session.sh).
//
// Wine's desktop process winds down once no program has a window on the
// desktop, and the next GUI test to start waits for it to end before a new
// one comes up. The keeper's window keeps the desktop in use from the start
// of the session to its end, so that the GUI tests never wait for it.
//
// It ends when its standard input reaches its end (the session closes the
// pipe it holds, or the session's shell is gone), on WM_CLOSE, or when ended
// by its process id. It never shows its window.
#include <windows.h>

namespace {

// Reads standard input until its end, then asks the window to close.
DWORD WINAPI watch_input(void* window) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
  PostMessageW(static_cast<HWND>(window), WM_CLOSE, 0, 0);
  return 0;
}

LRESULT CALLBACK keeper_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = keeper_procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"VeltroSessionKeeper";
  if (!RegisterClassW(&window_class)) return 1;

  // A top-level window that is never shown: it holds the desktop, draws nothing
  // and takes no input.
  HWND window = CreateWindowExW(0, window_class.lpszClassName, L"Veltro session keeper",
                                WS_OVERLAPPEDWINDOW, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;

  // Without a standard input there is nothing to watch: WM_CLOSE or the
  // process id end it then.
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input != nullptr && input != INVALID_HANDLE_VALUE) {
    HANDLE watcher = CreateThread(nullptr, 0, watch_input, window, 0, nullptr);
    if (watcher) CloseHandle(watcher);
  }

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
