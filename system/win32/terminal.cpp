// Whether a stream is a console, under Windows.
#include "system/terminal.h"

#include <windows.h>

bool standard_error_is_terminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
