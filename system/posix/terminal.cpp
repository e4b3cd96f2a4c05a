// Whether a stream is a terminal, on POSIX systems and in the page.
#include "system/terminal.h"

#include <unistd.h>

bool standard_error_is_terminal() {
  return isatty(STDERR_FILENO) == 1;
}
