// The patcher program: the menu, one task, its status window, then the end.
// Files named on the command line ("Open with", a patch dropped on the
// program's icon) fill the task windows' rows; the user still picks the task.
#include "app/patcher_windows.h"

int main(int argc, char **argv) {
  setup_program();
  take_file_names(command_line_file_names(argc, argv));
  menu_window.show(true);
  run_main_loop();
  libtavo::toolkit().term();
  return 0;
}
