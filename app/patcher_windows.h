// The patcher's five windows, the quit flag and the frame that runs them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flows/flows.h"
#include "toolkit/libtavo.h"

// Set by every quit handler; the main loop ends once it is set. Nothing clears it.
extern bool quit_requested;

// The longest file name a task window hands to a flow, in characters of any
// script (a character takes up to 4 bytes of UTF-8).
constexpr unsigned max_file_name = 258;

class MenuWindow : public libtavo::Window {
public:
  libtavo::Label prompt;
  libtavo::Button apply_existing_button;
  libtavo::Button apply_new_button;
  libtavo::Button create_button;
  libtavo::Button quit_button;

  void setup();
  uintptr_t on_apply_existing(libtavo::Event);
  uintptr_t on_apply_new(libtavo::Event);
  uintptr_t on_create(libtavo::Event);
  uintptr_t on_quit(libtavo::Event);
};

// Shows one operation: its title, every line it logs, and the "Ok" button that
// ends the program once the operation is over.
class StatusWindow : public libtavo::Window, public FlowSink {
public:
  libtavo::Editbox log;
  libtavo::Button ok_button;
  // True while an operation runs: the close box and "Ok" do nothing then.
  bool busy = false;
  // The operation's own title, and the percentage last shown after it.
  orva::string title;
  int shown_percent = -1;

  void setup();
  uintptr_t on_close(libtavo::Event);

  void begin(const char *title) override;
  void log_line(const char *text) override;
  void finish() override;
  // While the engine runs: the share done, in percent, after the title.
  void progress(uint64 done, uint64 total) override;

  void create_patch(const char *patch_path, const char *original_path, const char *modified_path);
  void apply_patch(const char *patch_path, const char *source_path, const char *target_path,
                   bool bypass);
  void apply_patch_in_place(const char *patch_path, const char *target_path);
};

class ApplyExistingWindow : public libtavo::Window {
public:
  libtavo::Label patch_label;
  libtavo::Editbox patch_edit;
  libtavo::Button patch_browse;
  libtavo::Label target_label;
  libtavo::Editbox target_edit;
  libtavo::Button target_browse;
  libtavo::Button start_button;
  libtavo::Button quit_button;

  void setup();
  uintptr_t on_quit(libtavo::Event);
  uintptr_t on_browse_patch(libtavo::Event);
  uintptr_t on_browse_target(libtavo::Event);
  uintptr_t on_start(libtavo::Event);
  uintptr_t on_files_dropped(const libtavo::Drop &drop);
  uintptr_t on_row_changed(libtavo::Event);
};

class ApplyNewWindow : public libtavo::Window {
public:
  libtavo::Label patch_label;
  libtavo::Editbox patch_edit;
  libtavo::Button patch_browse;
  libtavo::Label source_label;
  libtavo::Editbox source_edit;
  libtavo::Button source_browse;
  libtavo::Label target_label;
  libtavo::Editbox target_edit;
  libtavo::Button target_browse;
  libtavo::Checkbox bypass_checkbox;
  libtavo::Button start_button;
  libtavo::Button quit_button;

  void setup();
  uintptr_t on_quit(libtavo::Event);
  uintptr_t on_browse_patch(libtavo::Event);
  uintptr_t on_browse_source(libtavo::Event);
  uintptr_t on_browse_target(libtavo::Event);
  uintptr_t on_start(libtavo::Event);
  uintptr_t on_files_dropped(const libtavo::Drop &drop);
  uintptr_t on_row_changed(libtavo::Event);
};

class CreatePatchWindow : public libtavo::Window {
public:
  libtavo::Label patch_label;
  libtavo::Editbox patch_edit;
  libtavo::Button patch_browse;
  libtavo::Label original_label;
  libtavo::Editbox original_edit;
  libtavo::Button original_browse;
  libtavo::Label modified_label;
  libtavo::Editbox modified_edit;
  libtavo::Button modified_browse;
  libtavo::Button start_button;
  libtavo::Button quit_button;

  void setup();
  uintptr_t on_quit(libtavo::Event);
  uintptr_t on_browse_patch(libtavo::Event);
  uintptr_t on_browse_original(libtavo::Event);
  uintptr_t on_browse_modified(libtavo::Event);
  uintptr_t on_start(libtavo::Event);
  uintptr_t on_files_dropped(const libtavo::Drop &drop);
  uintptr_t on_row_changed(libtavo::Event);
};

// Constructed in this order before the main routine runs.
extern MenuWindow menu_window;
extern StatusWindow status_window;
extern ApplyExistingWindow apply_existing_window;
extern ApplyNewWindow apply_new_window;
extern CreatePatchWindow create_patch_window;

// Initialises the toolkit and sets up the five windows, all hidden, each with
// the program's icon.
void setup_program();
// The files that the command line's arguments (libtavo::Toolkit::arguments)
// name, as UTF-8 full paths, in the order given; empty arguments name nothing
// and are left out. Names are made full against the current folder now, so
// that they keep naming the same files when a file dialog moves that folder
// later.
std::vector<std::string> file_names_of(const orva::lstring &arguments);
// The edit boxes of one task window's rows: its patch row, then the others
// from the top.
struct TaskRows {
  libtavo::Editbox *patch;
  std::vector<libtavo::Editbox *> others;
};
// Ends in ".kvt" in any letter case.
bool is_patch_name(const std::string &name);
// Fills one task window's rows with several names at once: the first name
// ending in ".kvt" (in any letter case) fills the patch row, and every other
// name the next of the other rows, top to bottom, in place of what they held.
// Names that find no row left are left out.
void fill_rows(const TaskRows &rows, const std::vector<std::string> &names);
// Fills the task windows' rows with the files the program was opened with,
// before the user picks a task, each window's as fill_rows does.
void take_file_names(const std::vector<std::string> &names);
// What the menu's and the task windows' quit handlers do: end the program
// and hide the window shown, since a close request leaves it open.
uintptr_t quit_program(libtavo::Window &shown);
// Dispatches messages until a quit handler has run, sleeping 20 ms whenever
// the queue is empty.
void run_main_loop();
