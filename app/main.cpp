// The patcher program: the menu, one task, its status window, then the end.
// Files named on the command line ("Open with", a patch dropped on the
// program's icon) fill the task windows' rows; the user still picks the task.
#include "app/patcher_windows.h"
#include "system/file_system.h"

int main() {
  // An interrupt from a terminal leaves no temporary file behind.
  remove_armed_file_on_interrupt(false);
  setup_program();
  orva::lstring arguments;
  libtavo::toolkit().arguments(arguments);
  take_file_names(file_names_of(arguments));
  menu_window.show(true);
  run_main_loop();
  libtavo::toolkit().term();
  return 0;
}
