// The menu window, from which the user picks one of the three tasks.
#include "app/patcher_windows.h"

using libtavo::Event;
using orva::bind_member;

void MenuWindow::setup() {
  create(libtavo::Window::center, 515, 95, "Veltro-Menu ");

  prompt.create(0, 250, 20, "Please choose a task:");
  apply_existing_button.create(0, 250, 30, "Apply patch to an existing file");
  apply_new_button.create(0, 250, 30, "Apply patch to a new file");
  create_button.create(0, 250, 30, "Create a new patch");
  quit_button.create(0, 250, 30, "Quit program");

  attach(prompt, 5, 5);
  attach(apply_existing_button, 5, 25);
  attach(apply_new_button, 260, 25);
  attach(create_button, 5, 60);
  attach(quit_button, 260, 60);

  on_close = bind_member(&MenuWindow::on_quit, this);
  apply_existing_button.on_press = bind_member(&MenuWindow::on_apply_existing, this);
  apply_new_button.on_press = bind_member(&MenuWindow::on_apply_new, this);
  create_button.on_press = bind_member(&MenuWindow::on_create, this);
  quit_button.on_press = bind_member(&MenuWindow::on_quit, this);
}

// The task window appears before the menu goes, so the program never shows
// no window at all.
uintptr_t MenuWindow::on_apply_existing(Event) {
  apply_existing_window.show(true);
  hide();
  return true;
}

uintptr_t MenuWindow::on_apply_new(Event) {
  apply_new_window.show(true);
  hide();
  return true;
}

uintptr_t MenuWindow::on_create(Event) {
  create_patch_window.show(true);
  hide();
  return true;
}

uintptr_t MenuWindow::on_quit(Event) {
  return quit_program(*this);
}
