// The status window: the log of one operation and the "Ok" button that ends the program.
#include "app/patcher_windows.h"

using libtavo::Editbox;
using libtavo::Event;

namespace {
// Receives the whole log text before each line is appended.
constexpr unsigned log_buffer_size = 262144;
char log_buffer[log_buffer_size];
} // namespace

void StatusWindow::setup() {
  create(libtavo::Window::center, 610, 345, "");
  log.create(Editbox::multiline | Editbox::readonly | Editbox::vscroll_on, 600, 300, "");
  attach(log, 5, 5);
  ok_button.create(0, 600, 30, "Ok");
  attach(ok_button, 5, 310);
  ok_button.disable();

  Window::on_close = orva::bind_member(&StatusWindow::on_close, this);
  ok_button.on_press = orva::bind_member(&StatusWindow::on_close, this);
}

// While an operation runs the log keeps pumping messages, so a click on the
// close box arrives then; it must not end the program halfway.
uintptr_t StatusWindow::on_close(Event) {
  if (!busy) quit_requested = true;
  return false;
}

void StatusWindow::begin(const char *text) {
  busy = true;
  title = text;
  shown_percent = -1;
  set_text(title);
  show(true);
}

void StatusWindow::log_line(const char *text) {
  log.get_text(log_buffer, log_buffer_size);
  orva::string all(log_buffer);
  all.append(text).append("\n");
  log.set_text(all);
  // The only message handling during an operation: the window repaints
  // between two steps.
  while (libtavo::toolkit().pending()) libtavo::toolkit().run();
}

void StatusWindow::progress(uint64 done, uint64 total) {
  int percent = total ? int(done * 100 / total) : 100;
  if (percent == shown_percent) return;
  shown_percent = percent;
  orva::string text(title);
  set_text(text.append(" - ").append(int32_t(percent)).append(" %"));
  while (libtavo::toolkit().pending()) libtavo::toolkit().run();
}

// The title is the operation's own again once it is over, and "Ok" has the
// keyboard, so that Return or Space ends the program; lines logged after this
// (the in-place flow's replacing lines) leave the focus where it is.
void StatusWindow::finish() {
  busy = false;
  if (shown_percent >= 0) set_text(title);
  shown_percent = -1;
  ok_button.enable(true);
  ok_button.focus();
}

// Each operation counts as running from the moment it is called: the
// in-place flow logs its opening lines before it shows the window.
void StatusWindow::create_patch(const char *patch_path, const char *original_path,
                                const char *modified_path) {
  busy = true;
  ::create_patch(*this, patch_path, original_path, modified_path);
}

void StatusWindow::apply_patch(const char *patch_path, const char *source_path,
                               const char *target_path, bool bypass) {
  busy = true;
  ::apply_patch(*this, patch_path, source_path, target_path, bypass);
}

void StatusWindow::apply_patch_in_place(const char *patch_path, const char *target_path) {
  busy = true;
  ::apply_patch_in_place(*this, patch_path, target_path);
}
