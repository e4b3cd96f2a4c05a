// ptoolkit.h -- the runtime's platform class, as every backend implements it: the widget
// registry and the identifiers are portable; the native set-up, the event pump, the dialogs
// and the screen are the backend's. A backend's own ptoolkit.h defines pToolkitNative, the
// native members it adds, and then includes this header.
#pragma once

#include "toolkit/filter.h"
#include "toolkit/libtavo.h"

namespace libtavo {

class pToolkit : public pToolkitNative {
public:
  static uint32_t next_id; // the identifier the next platform object takes; 100 at start
  // What a file dialog tells the user who chose a name longer than the program takes.
  static constexpr const char *name_too_long =
      "This name is too long: the program takes names of at most 259 bytes. Choose a shorter one.";

  Toolkit &self;
  bool screensaver_enabled = true;
  orva::array<Widget *> widgets; // every registered widget, in construction order

  explicit pToolkit(Toolkit &self);

  // The registered widget whose platform object has identifier `id`, or null.
  Widget *find_widget(uint32_t id);

  // Hooks.
  // Readies the native toolkit and the default font: windows and controls are made after.
  void init();
  // Releases what init made that the process would not release by itself.
  void term();
  // True when a native event waits for this thread; never blocks.
  bool pending();
  // Handles the next waiting native event, none when none waits (on GTK one pass of its main
  // context: the next event of each source that is due); never blocks.
  void run();
  // A modal dialog over `owner` (null: none) for choosing an existing file to open, or a
  // file name to save to, offering the entries of `filter` (see file_filters) and starting
  // in the folder `path` ("": the dialog's own choice). True when a file was chosen: its full
  // path, shorter than 260 bytes, is then in `filename`; otherwise `filename` is empty. A
  // longer name is never cut nor dropped unsaid: the dialog tells the user name_too_long and
  // stays, so that the user chooses again or cancels. With `folder_button` (null: none) the
  // dialog has one more button, of that text, that ends it with the folder it shows as the
  // choice, under the same limit.
  bool file_open(Window *owner, char *filename, const char *path, const char *filter,
                 const char *folder_button);
  bool file_save(Window *owner, char *filename, const char *path, const char *filter,
                 const char *folder_button);
  // A modal folder chooser over `owner`: true when a folder was chosen, its path (shorter
  // than 260 bytes, a longer one refused as above) then in `path`; otherwise `path` is empty.
  bool folder_select(Window *owner, char *path);
  // A modal question over `owner` (null: none) with the buttons Yes and No, No the default
  // (the button Return presses and the one that has the focus). True when Yes was chosen.
  bool ask(Window *owner, const char *title, const char *question);
  // The size of the primary screen in pixels.
  unsigned screen_width();
  unsigned screen_height();
  // Appends the program's command-line arguments after its own name to the empty list, in
  // UTF-8, each whole as the system hands it over.
  void arguments(orva::lstring &arguments);
  // Lets the desktop start its screen saver and power the monitor off, or keeps it from doing
  // so while screensaver_enabled is false, as far as the desktop offers that.
  void apply_screensaver();
};

} // namespace libtavo
