// The five window objects, in the order the program constructs them, and the
// frame that sets them up, takes the files of the command line and runs the
// message loop.
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/patcher_windows.h"
#include "app/resources/veltro_icon.h"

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
  // The title bars show the picture that the executable's file shows.
  libtavo::Window *const windows[] = {&menu_window, &status_window, &apply_existing_window,
                                      &apply_new_window, &create_patch_window};
  for (libtavo::Window *window : windows)
    window->set_icon(veltro_icon_size, veltro_icon_size, veltro_icon_pixels);
}
// The bytes of a letter beyond ASCII in UTF-8 are all above 0x7F, so none of
// them passes for one of the letters of ".kvt".
bool is_patch_name(const std::string &name) {
  if (name.size() < 4) return false;
  const char *end = name.c_str() + name.size() - 4;
  for (int i = 0; i < 4; ++i) {
    char letter = end[i] >= 'A' && end[i] <= 'Z' ? char(end[i] - 'A' + 'a') : end[i];
    if (letter != ".kvt"[i]) return false;
  }
  return true;
}

// A name that cannot be made full is taken as given.
std::vector<std::string> file_names_of(const orva::lstring &arguments) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i][0] == '\0') continue;
    std::error_code failed;
    std::filesystem::path full =
        std::filesystem::absolute(std::filesystem::u8path(arguments[i].data), failed);
    names.push_back(failed ? arguments[i].data : full.lexically_normal().u8string());
  }
  return names;
}

void fill_rows(const TaskRows &rows, const std::vector<std::string> &names) {
  bool patch_filled = false;
  size_t others_filled = 0;
  for (const std::string &name : names) {
    if (is_patch_name(name) && !patch_filled) {
      rows.patch->set_text(name.c_str());
      patch_filled = true;
    } else if (others_filled < rows.others.size()) {
      rows.others[others_filled++]->set_text(name.c_str());
    }
  }
}

void take_file_names(const std::vector<std::string> &names) {
  const TaskRows windows[] = {
      {&apply_existing_window.patch_edit, {&apply_existing_window.target_edit}},
      {&apply_new_window.patch_edit,
       {&apply_new_window.source_edit, &apply_new_window.target_edit}},
      {&create_patch_window.patch_edit,
       {&create_patch_window.original_edit, &create_patch_window.modified_edit}},
  };
  for (const TaskRows &rows : windows) fill_rows(rows, names);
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
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
