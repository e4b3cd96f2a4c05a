// The five window objects, in the order the program constructs them, and the
// frame that sets them up and runs the message loop.
#include <windows.h>

#include "app/patcher_windows.h"

bool quit_requested = false;

MenuWindow menu_window;
StatusWindow status_window;
ApplyExistingWindow apply_existing_window;
ApplyNewWindow apply_new_window;
CreatePatchWindow create_patch_window;

void setup_program() {
  libtavo::toolkit().init();
  menu_window.setup();
  status_window.setup();
  apply_existing_window.setup();
  apply_new_window.setup();
  create_patch_window.setup();
}

// The close box never closes a window by itself, hence the hide.
uintptr_t quit_program(libtavo::Window &shown) {
  quit_requested = true;
  shown.hide();
  return false;
}

void run_main_loop() {
  // The flag is tested only between bursts, so the messages queued behind a
  // quit request are still handled.
  while (!quit_requested) {
    while (libtavo::toolkit().pending()) libtavo::toolkit().run();
    Sleep(20);
  }
}
