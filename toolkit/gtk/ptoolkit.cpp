// ptoolkit.cpp -- the GTK runtime: the toolkit's own style, the event pump over GTK's main
// context, the file choosers, the question, the screen and the screen saver.
#include "toolkit/gtk/ptoolkit.h"

#include "toolkit/gtk/platform.h"
#include "toolkit/keys.h"

#include <cstring>

namespace libtavo {

namespace {

// Controls of exactly the size asked for, in the desktop's own font at 9 points: the theme's
// minimum heights and vertical padding would make a button or a text field asked for 30
// pixels 34 high, a slider's padding a vertical one wider than asked. It applies within the
// toolkit's windows only, so that the file choosers keep the theme's own sizes.
const char *const toolkit_css = R"(
window.tavo { font-size: 9pt; }
window.tavo button, window.tavo entry, window.tavo checkbutton, window.tavo radiobutton,
window.tavo combobox button {
  min-height: 0; padding-top: 0; padding-bottom: 0;
}
window.tavo scale { min-height: 0; min-width: 0; padding: 0; }
)";

GdkRectangle primary_geometry() {
  GdkRectangle geometry{0, 0, 0, 0};
  if (GdkMonitor *monitor = primary_monitor()) gdk_monitor_get_geometry(monitor, &geometry);
  return geometry;
}

// A pattern as the chooser matches it: the patterns come from Windows, where "*.*" is every
// file and letter case does not count.
orva::string chooser_pattern(const char *pattern) {
  if (!strcmp(pattern, "*.*")) return "*";
  orva::string result;
  for (const char *c = pattern; *c; c++) {
    char letter[2] = {*c, 0};
    if (g_ascii_isalpha(*c)) {
      char both[5] = {'[', g_ascii_tolower(*c), g_ascii_toupper(*c), ']', 0};
      result.append(both);
    } else {
      result.append(letter);
    }
  }
  return result;
}

// The response of the button that chooses the folder the chooser shows.
constexpr gint folder_response = 1;

// Runs a chooser of `action` over `owner` and copies the chosen path into `chosen` (260
// bytes). A path that does not fit is refused with a word to the user, over the chooser, which
// then stays for another choice. With `folder_button`, a button of that text beside the others
// chooses the folder shown.
bool run_chooser(GtkFileChooserAction action, const char *title, const char *accept, Window *owner,
                 char *chosen, const char *path, const char *filter,
                 const char *folder_button = nullptr) {
  chosen[0] = 0;
  GtkWidget *dialog =
      gtk_file_chooser_dialog_new(title, owner ? GTK_WINDOW(owner->p.window) : nullptr, action,
                                  "_Cancel", GTK_RESPONSE_CANCEL, nullptr);
  if (folder_button) {
    GtkWidget *button = gtk_dialog_add_button(GTK_DIALOG(dialog), folder_button, folder_response);
    gtk_button_set_use_underline(GTK_BUTTON(button), false);
  }
  gtk_dialog_add_button(GTK_DIALOG(dialog), accept, GTK_RESPONSE_ACCEPT);
  GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
  orva::vector<FileFilter> entries;
  file_filters(entries, filter);
  for (uint32_t i = 0; i < entries.size(); i++) {
    GtkFileFilter *native = gtk_file_filter_new();
    gtk_file_filter_set_name(native, entries[i].name);
    for (uint32_t j = 0; j < entries[i].patterns.size(); j++)
      gtk_file_filter_add_pattern(native, chooser_pattern(entries[i].patterns[j]));
    gtk_file_chooser_add_filter(chooser, native);
  }
  // Without a folder the chooser would start among the recent files, where no file name can be
  // typed to save to: it starts in the current folder instead, as the Windows dialog does.
  gchar *current = g_get_current_dir();
  gtk_file_chooser_set_current_folder(chooser, *path ? path : current);
  g_free(current);
  bool fits = false, choosing = true;
  gint response;
  while (choosing && ((response = gtk_dialog_run(GTK_DIALOG(dialog))) == GTK_RESPONSE_ACCEPT ||
                      response == folder_response)) {
    gchar *name = response == folder_response ? gtk_file_chooser_get_current_folder(chooser)
                                              : gtk_file_chooser_get_filename(chooser);
    fits = name && strlen(name) < 260;
    if (fits) strcpy(chosen, name);
    if (name && !fits) {
      GtkWidget *refusal =
          gtk_message_dialog_new(GTK_WINDOW(dialog), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                 GTK_BUTTONS_OK, "%s", pToolkit::name_too_long);
      gtk_window_set_title(GTK_WINDOW(refusal), title);
      gtk_dialog_run(GTK_DIALOG(refusal));
      gtk_widget_destroy(refusal);
    } else if (name || response != folder_response) {
      choosing = false; // chosen, or a place that is no file
    }
    // Otherwise the folder button was pressed in a place that is no folder (the recent files):
    // it chose nothing, and the chooser stays.
    g_free(name);
  }
  gtk_widget_destroy(dialog);
  return fits;
}

// The desktop's screen saver on the session bus, where the desktop has one.
GDBusConnection *session_bus() {
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) return nullptr; // no bus is started for this
  static GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  return bus;
}

GVariant *call_screensaver(const char *method, GVariant *arguments) {
  GDBusConnection *bus = session_bus();
  if (!bus) {
    g_variant_unref(g_variant_ref_sink(arguments));
    return nullptr;
  }
  return g_dbus_connection_call_sync(bus, "org.freedesktop.ScreenSaver",
                                     "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                                     method, arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
                                     nullptr, nullptr);
}

} // namespace

void pToolkit::init() {
  gtk_init(nullptr, nullptr);
  GtkCssProvider *style = gtk_css_provider_new();
  gtk_css_provider_load_from_data(style, toolkit_css, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(style),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(style);
}

void pToolkit::term() {
  if (!screensaver_enabled) {
    screensaver_enabled = true;
    apply_screensaver();
  }
}

bool pToolkit::pending() {
  return gtk_events_pending();
}

void pToolkit::run() {
  if (gtk_events_pending()) gtk_main_iteration_do(false);
}

bool pToolkit::file_open(Window *owner, char *filename, const char *path, const char *filter,
                         const char *folder_button) {
  return run_chooser(GTK_FILE_CHOOSER_ACTION_OPEN, "Open", "_Open", owner, filename, path, filter,
                     folder_button);
}

bool pToolkit::file_save(Window *owner, char *filename, const char *path, const char *filter,
                         const char *folder_button) {
  return run_chooser(GTK_FILE_CHOOSER_ACTION_SAVE, "Save As", "_Save", owner, filename, path,
                     filter, folder_button);
}

bool pToolkit::folder_select(Window *owner, char *path) {
  return run_chooser(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "Select Folder", "_Select", owner, path,
                     "", "");
}

// The default response also takes the focus when the dialog is shown, so that Return presses No.
bool pToolkit::ask(Window *owner, const char *title, const char *question) {
  GtkWidget *dialog =
      gtk_message_dialog_new(owner ? GTK_WINDOW(owner->p.window) : nullptr, GTK_DIALOG_MODAL,
                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, "%s", question);
  gtk_window_set_title(GTK_WINDOW(dialog), title);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_NO);
  bool yes = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_YES;
  gtk_widget_destroy(dialog);
  return yes;
}

unsigned pToolkit::screen_width() {
  return unsigned(primary_geometry().width);
}

unsigned pToolkit::screen_height() {
  return unsigned(primary_geometry().height);
}

// The kernel keeps the arguments as main received them, each closed by a NUL.
void pToolkit::arguments(orva::lstring &arguments) {
  gchar *line = nullptr;
  gsize size = 0;
  if (!g_file_get_contents("/proc/self/cmdline", &line, &size, nullptr)) return;
  const gchar *end = line + size;
  const gchar *argument = line + strnlen(line, size) + 1; // after the program's own name
  for (; argument < end; argument += strlen(argument) + 1) arguments[arguments.size()] = argument;
  g_free(line);
}

// The desktop keeps the inhibition for as long as this process's bus connection lasts.
void pToolkit::apply_screensaver() {
  if (!screensaver_enabled && !screensaver_cookie) {
    if (GVariant *reply = call_screensaver(
            "Inhibit", g_variant_new("(ss)", "veltro", "the program asked for it"))) {
      g_variant_get(reply, "(u)", &screensaver_cookie);
      g_variant_unref(reply);
    }
  } else if (screensaver_enabled && screensaver_cookie) {
    if (GVariant *reply = call_screensaver("UnInhibit", g_variant_new("(u)", screensaver_cookie)))
      g_variant_unref(reply);
    screensaver_cookie = 0;
  }
}

// A letter is the same key with Shift held or not.
uint16_t pToolkitNative::translate_key(unsigned key) {
  static const KeyRun runs[] = {
      {GDK_KEY_Escape, "escape", 1},  {GDK_KEY_F1, "f1", 12},    {GDK_KEY_1, "num_1", 9},
      {GDK_KEY_0, "num_0", 1},        {GDK_KEY_a, "a", 26},      {GDK_KEY_A, "a", 26},
      {GDK_KEY_Up, "up", 1},          {GDK_KEY_Down, "down", 1}, {GDK_KEY_Left, "left", 1},
      {GDK_KEY_Right, "right", 1},    {GDK_KEY_Tab, "tab", 1},   {GDK_KEY_Return, "return", 1},
      {GDK_KEY_space, "spacebar", 1},
  };
  return key_code_in(runs, key);
}

GdkMonitor *primary_monitor() {
  GdkDisplay *display = gdk_display_get_default();
  GdkMonitor *monitor = gdk_display_get_primary_monitor(display);
  return monitor ? monitor : gdk_display_get_monitor(display, 0);
}

} // namespace libtavo
