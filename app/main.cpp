// The patcher program: the menu, one task, its status window, then the end.
// Files named on the command line ("Open with", a patch dropped on the
// program's icon) fill the task windows' rows; the user still picks the task.
#include <windows.h>

#include "app/patcher_windows.h"

int main() {
  setup_program();
  // The wide form of the command line: names in any script arrive whole.
  take_file_names(file_names_of(GetCommandLineW()));
  menu_window.show(true);
  run_main_loop();
  libtavo::toolkit().term();
  return 0;
}
