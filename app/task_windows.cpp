// The three task windows: one layout scheme of file rows, and start handlers
// that read the names and hand them to the status window's operations.
#include "app/patcher_windows.h"

using libtavo::Button;
using libtavo::Checkbox;
using libtavo::Editbox;
using libtavo::Event;
using libtavo::Label;
using libtavo::Window;
using orva::bind_member;

namespace {

const char *const create_title = "KVT : Create a new patch";
const char *const apply_new_title = "KVT : Apply patch to a new file";
const char *const apply_existing_title = "KVT : Apply patch to an existing file";

const char *const kvt_filter = "KVT files;*.kvt|All files;*.*";
const char *const any_filter = "All files;*.*";

// One row of a task window: what to name, where to type it, the dialog button.
struct FileRow {
  Label &label;
  Editbox &edit;
  Button &browse;
  const char *caption;
};

constexpr int row_spacing = 55;
// Where row i's edit box sits: at (edit_x, edit_y(i)) of the client area.
constexpr int edit_x = 5, edit_width = 400, edit_height = 30;
constexpr int edit_y(unsigned row) {
  return 25 + row_spacing * int(row);
}

// Creates the window, then the controls in member order, then attaches them
// in the same order, which is also the order Tab visits them. The window's
// height follows from its rows; it has room for its status bar's note from
// the start, so that the note moves nothing. Return in a row starts the task
// as its start button does, and every change of a row's text reaches
// `row_changed`.
template <unsigned N>
void lay_out(Window &window, const char *title, const FileRow (&rows)[N], Checkbox *bypass,
             Button &start, const char *start_text, Button &quit, libtavo::Slot row_changed) {
  int y = 5 + row_spacing * int(N);
  int buttons_y = bypass ? y + 25 : y;
  window.create(Window::center | Window::status_room, 535, unsigned(buttons_y + 35), title);

  for (const FileRow &row : rows) {
    row.label.create(0, 525, 20, row.caption);
    row.edit.create(0, edit_width, edit_height, "");
    row.browse.create(0, 120, 30, "Browse ...");
  }
  if (bypass) bypass->create(0, 525, 20, "Bypass checksum validation (not recommended)");
  start.create(0, 260, 30, start_text);
  quit.create(0, 260, 30, "Quit program");

  for (unsigned i = 0; i < N; ++i) {
    int row_y = 5 + row_spacing * int(i);
    window.attach(rows[i].label, 5, row_y);
    window.attach(rows[i].edit, edit_x, edit_y(i));
    window.attach(rows[i].browse, 410, row_y + 20);
  }
  if (bypass) window.attach(*bypass, 5, y);
  window.attach(start, 5, buttons_y);
  window.attach(quit, 270, buttons_y);
  window.set_default(start);
  for (const FileRow &row : rows) row.edit.on_change = row_changed;
}

enum class Dialog { open, save };
// The rows of files and folders, where the flows take a folder as well as a file, offer the
// folder their dialog shows through a button of its own; the patch rows name files only.
enum class Takes { file, file_or_folder };
const char *const choose_folder = "Choose this folder";

// A cancelled dialog leaves the row as it was.
void browse(Window &owner, Editbox &edit, Dialog dialog, const char *filter,
            Takes takes = Takes::file_or_folder) {
  char name[260];
  const char *folder_button = takes == Takes::file_or_folder ? choose_folder : nullptr;
  bool chosen = dialog == Dialog::save
                    ? libtavo::toolkit().file_save(&owner, name, "", filter, folder_button)
                    : libtavo::toolkit().file_open(&owner, name, "", filter, folder_button);
  if (chosen) edit.set_text(name);
}

// Room for twice the longest name in the widest letters of UTF-8 (4 bytes
// each): every name a flow takes fits whole, and a longer one that the room
// cuts still counts well over the limit, so it is refused instead of being
// cut into the name of another file.
struct FileName {
  char text[2 * 4 * max_file_name + 1];
};

// The limit counts letters of any script, not bytes: every byte of UTF-8
// but a continuation byte begins a character.
unsigned characters(const char *text) {
  unsigned count = 0;
  for (; *text; ++text) count += (static_cast<unsigned char>(*text) & 0xC0) != 0x80;
  return count;
}

// What the status bar says about a row the start cannot take, or null.
const char *problem_with(const char *name) {
  if (name[0] == '\0') return "File name missing: type one or pick one with \"Browse ...\".";
  if (characters(name) > max_file_name) return "File name too long: at most 258 characters.";
  return nullptr;
}
static_assert(max_file_name == 258, "the long-name note names the limit");

// Reads the rows' names; the first row that is empty or holds a name too long
// to hand on, with what the note says about it, or -1 when the start can take
// every name. A name of blanks is a name like any other.
template <unsigned N>
int first_refused(Editbox *const (&edits)[N], FileName (&names)[N], const char *&problem) {
  for (unsigned i = 0; i < N; ++i) {
    edits[i]->get_text(names[i].text, sizeof names[i].text);
    problem = problem_with(names[i].text);
    if (problem) return int(i);
  }
  return -1;
}

// Reads the rows' names. A row the start cannot take stops it: a note in the
// window's status bar says why, and that row gets the keyboard focus.
template <unsigned N>
bool read_names(Window &window, Editbox *const (&edits)[N], FileName (&names)[N]) {
  const char *problem = nullptr;
  int refused = first_refused(edits, names, problem);
  if (refused < 0) {
    window.status.hide();
    return true;
  }
  window.status.set_text(problem);
  window.status.show(true);
  edits[refused]->focus();
  return false;
}

// The note goes once every row holds a name the start can take, whether the
// user typed, dropped or picked it.
template <unsigned N>
void drop_note_once_named(Window &window, Editbox *const (&edits)[N]) {
  if (!window.status.visible()) return;
  FileName names[N];
  const char *problem = nullptr;
  if (first_refused(edits, names, problem) < 0) window.status.hide();
}

// Whether the start may go on: it would replace no file the user did not ask
// to have replaced, or the user, asked over the task window under its title,
// answered Yes. Asked before anything is read or written; on No the window
// stays as it is, its rows filled.
bool may_replace(Window &window, const char *title, Operation operation, const char *output,
                 const char *source = nullptr) {
  orva::string replacement = unasked_replacement(operation, output, source);
  return !replacement.data[0] ||
         libtavo::toolkit().ask(&window, title, replacement_question(replacement));
}

// The row whose edit box holds the point (x, y) of the client area, or -1.
int row_at(unsigned rows, int x, int y) {
  if (x < edit_x || x >= edit_x + edit_width) return -1;
  for (unsigned i = 0; i < rows; ++i)
    if (y >= edit_y(i) && y < edit_y(i) + edit_height) return int(i);
  return -1;
}

// One file dropped on a row's edit box fills that row, but a patch (a name
// ending in ".kvt") fills the patch row wherever it falls. Several files at
// once, or one dropped beside the edit boxes, fill the rows as the files of
// the command line do.
template <unsigned N>
uintptr_t take_drop(Editbox *const (&edits)[N], const libtavo::Drop &drop) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < drop.names.size(); ++i) names.push_back(drop.names[i].data);
  int row = row_at(N, drop.x, drop.y);
  if (names.size() == 1 && row >= 0 && !is_patch_name(names[0]))
    edits[row]->set_text(names[0].c_str());
  else
    fill_rows({edits[0], std::vector<Editbox *>(edits + 1, edits + N)}, names);
  return true;
}

} // namespace

void CreatePatchWindow::setup() {
  const FileRow rows[] = {
      {patch_label, patch_edit, patch_browse, "KVT patch file to create:"},
      {original_label, original_edit, original_browse, "Original file:"},
      {modified_label, modified_edit, modified_browse, "Modified file:"},
  };
  lay_out(*this, create_title, rows, nullptr, start_button, "Create patch", quit_button,
          bind_member(&CreatePatchWindow::on_row_changed, this));
  on_close = bind_member(&CreatePatchWindow::on_quit, this);
  patch_browse.on_press = bind_member(&CreatePatchWindow::on_browse_patch, this);
  original_browse.on_press = bind_member(&CreatePatchWindow::on_browse_original, this);
  modified_browse.on_press = bind_member(&CreatePatchWindow::on_browse_modified, this);
  start_button.on_press = bind_member(&CreatePatchWindow::on_start, this);
  quit_button.on_press = bind_member(&CreatePatchWindow::on_quit, this);
  on_drop = bind_member(&CreatePatchWindow::on_files_dropped, this);
}

uintptr_t CreatePatchWindow::on_quit(Event) {
  return quit_program(*this);
}

uintptr_t CreatePatchWindow::on_browse_patch(Event) {
  browse(*this, patch_edit, Dialog::save, kvt_filter, Takes::file);
  return true;
}

uintptr_t CreatePatchWindow::on_browse_original(Event) {
  browse(*this, original_edit, Dialog::open, any_filter);
  return true;
}

uintptr_t CreatePatchWindow::on_browse_modified(Event) {
  browse(*this, modified_edit, Dialog::open, any_filter);
  return true;
}

uintptr_t CreatePatchWindow::on_start(Event) {
  Editbox *const edits[] = {&patch_edit, &original_edit, &modified_edit};
  FileName names[3];
  if (!read_names(*this, edits, names)) return true;
  if (!may_replace(*this, create_title, Operation::create, names[0].text)) return true;
  hide();
  status_window.create_patch(names[0].text, names[1].text, names[2].text);
  return true;
}

void ApplyNewWindow::setup() {
  const FileRow rows[] = {
      {patch_label, patch_edit, patch_browse, "KVT patch file to apply:"},
      {source_label, source_edit, source_browse, "Source input file to apply patch to:"},
      {target_label, target_edit, target_browse, "Target to write patched file to:"},
  };
  lay_out(*this, apply_new_title, rows, &bypass_checkbox, start_button, "Apply patch", quit_button,
          bind_member(&ApplyNewWindow::on_row_changed, this));
  on_close = bind_member(&ApplyNewWindow::on_quit, this);
  patch_browse.on_press = bind_member(&ApplyNewWindow::on_browse_patch, this);
  source_browse.on_press = bind_member(&ApplyNewWindow::on_browse_source, this);
  target_browse.on_press = bind_member(&ApplyNewWindow::on_browse_target, this);
  start_button.on_press = bind_member(&ApplyNewWindow::on_start, this);
  quit_button.on_press = bind_member(&ApplyNewWindow::on_quit, this);
  on_drop = bind_member(&ApplyNewWindow::on_files_dropped, this);
}

uintptr_t ApplyNewWindow::on_quit(Event) {
  return quit_program(*this);
}

uintptr_t ApplyNewWindow::on_browse_patch(Event) {
  browse(*this, patch_edit, Dialog::open, kvt_filter, Takes::file);
  return true;
}

uintptr_t ApplyNewWindow::on_browse_source(Event) {
  browse(*this, source_edit, Dialog::open, any_filter);
  return true;
}

uintptr_t ApplyNewWindow::on_browse_target(Event) {
  browse(*this, target_edit, Dialog::save, any_filter);
  return true;
}

uintptr_t ApplyNewWindow::on_start(Event) {
  Editbox *const edits[] = {&patch_edit, &source_edit, &target_edit};
  FileName names[3];
  if (!read_names(*this, edits, names)) return true;
  if (!may_replace(*this, apply_new_title, Operation::apply, names[2].text, names[1].text))
    return true;
  hide();
  status_window.apply_patch(names[0].text, names[1].text, names[2].text, bypass_checkbox.checked());
  return true;
}

void ApplyExistingWindow::setup() {
  const FileRow rows[] = {
      {patch_label, patch_edit, patch_browse, "KVT patch file to apply:"},
      {target_label, target_edit, target_browse,
       "Target file to apply patch to: (file will be overwritten)"},
  };
  lay_out(*this, apply_existing_title, rows, nullptr, start_button, "Apply patch", quit_button,
          bind_member(&ApplyExistingWindow::on_row_changed, this));
  on_close = bind_member(&ApplyExistingWindow::on_quit, this);
  patch_browse.on_press = bind_member(&ApplyExistingWindow::on_browse_patch, this);
  target_browse.on_press = bind_member(&ApplyExistingWindow::on_browse_target, this);
  start_button.on_press = bind_member(&ApplyExistingWindow::on_start, this);
  quit_button.on_press = bind_member(&ApplyExistingWindow::on_quit, this);
  on_drop = bind_member(&ApplyExistingWindow::on_files_dropped, this);
}

uintptr_t ApplyExistingWindow::on_quit(Event) {
  return quit_program(*this);
}

uintptr_t ApplyExistingWindow::on_browse_patch(Event) {
  browse(*this, patch_edit, Dialog::open, kvt_filter, Takes::file);
  return true;
}

uintptr_t ApplyExistingWindow::on_browse_target(Event) {
  browse(*this, target_edit, Dialog::open, any_filter);
  return true;
}

uintptr_t ApplyExistingWindow::on_start(Event) {
  Editbox *const edits[] = {&patch_edit, &target_edit};
  FileName names[2];
  if (!read_names(*this, edits, names)) return true;
  if (!may_replace(*this, apply_existing_title, Operation::apply_in_place, names[1].text))
    return true;
  hide();
  status_window.apply_patch_in_place(names[0].text, names[1].text);
  return true;
}

uintptr_t CreatePatchWindow::on_files_dropped(const libtavo::Drop &drop) {
  Editbox *const edits[] = {&patch_edit, &original_edit, &modified_edit};
  return take_drop(edits, drop);
}

uintptr_t ApplyNewWindow::on_files_dropped(const libtavo::Drop &drop) {
  Editbox *const edits[] = {&patch_edit, &source_edit, &target_edit};
  return take_drop(edits, drop);
}

uintptr_t ApplyExistingWindow::on_files_dropped(const libtavo::Drop &drop) {
  Editbox *const edits[] = {&patch_edit, &target_edit};
  return take_drop(edits, drop);
}

uintptr_t CreatePatchWindow::on_row_changed(Event) {
  Editbox *const edits[] = {&patch_edit, &original_edit, &modified_edit};
  drop_note_once_named(*this, edits);
  return true;
}

uintptr_t ApplyNewWindow::on_row_changed(Event) {
  Editbox *const edits[] = {&patch_edit, &source_edit, &target_edit};
  drop_note_once_named(*this, edits);
  return true;
}

uintptr_t ApplyExistingWindow::on_row_changed(Event) {
  Editbox *const edits[] = {&patch_edit, &target_edit};
  drop_note_once_named(*this, edits);
  return true;
}
