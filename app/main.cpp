// The patcher program: the menu, one task, its status window, then the end.
#include "app/patcher_windows.h"

int main() {
  setup_program();
  menu_window.show(true);
  run_main_loop();
  libtavo::toolkit().term();
  return 0;
}
