// runtime_test.cpp -- the GTK runtime: the pump over GTK's main context, the file and folder
// choosers with the filter's entries, the question, the screen, and the screen saver kept off
// through the desktop's service on the session bus.
#include "tests/toolkit/gtk/rig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace libtavo;

extern std::vector<std::string> main_arguments; // main.cpp

namespace {

TEST(GtkRuntime, PendingAndRunOverTheMainContext) {
  rig::pump();
  EXPECT_FALSE(toolkit().pending());
  EXPECT_FALSE(toolkit().run()); // nothing waits: nothing is done
  int calls = 0;
  g_idle_add(
      [](gpointer count) {
        ++*static_cast<int *>(count);
        return gboolean(G_SOURCE_REMOVE);
      },
      &calls);
  EXPECT_TRUE(toolkit().pending());
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(toolkit().run());
  EXPECT_EQ(calls, 1);
}

TEST(GtkRuntime, ArgumentsAreThoseMainReceived) {
  orva::lstring arguments;
  arguments[0] = "left over";
  toolkit().arguments(arguments);
  std::vector<std::string> read;
  for (uint32_t i = 0; i < arguments.size(); i++) read.push_back(arguments[i].data);
  EXPECT_EQ(read, main_arguments);
}

TEST(GtkRuntime, ScreenSizeIsThePrimaryMonitors) {
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &geometry);
  EXPECT_EQ(toolkit().screen_width(), unsigned(geometry.width));
  EXPECT_EQ(toolkit().screen_height(), unsigned(geometry.height));
  EXPECT_GT(geometry.width, 0);
}

// Answers the next file chooser of this process from the main loop it runs, as a user would:
// notes what it offers, then picks `name` (a file to open, a name to save under or a folder)
// and accepts, or cancels when `name` is empty. With `button`, `name` is a folder: the chooser
// goes there and the button of that label is pressed.
class ChooserAnswer {
public:
  explicit ChooserAnswer(std::string answer, const char *button = nullptr)
      : name(std::move(answer)), button_label(button),
        source(g_timeout_add(20, &ChooserAnswer::tick, this)) {}
  ~ChooserAnswer() {
    if (source) g_source_remove(source);
    if (chooser) g_object_remove_weak_pointer(G_OBJECT(chooser), weak());
  }

  bool seen = false;
  std::string title, folder;
  std::vector<std::string> filters;
  // Whether the first filter shows each of these file names.
  std::vector<bool> shown;
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;

private:
  std::string name;
  const char *button_label;
  guint source;
  GtkFileChooser *chooser = nullptr; // null again once the chooser is gone
  int ticks = 0, settled = 0;
  bool pressed = false;

  gpointer *weak() { return reinterpret_cast<gpointer *>(&chooser); }

  static gboolean tick(gpointer self) { return static_cast<ChooserAnswer *>(self)->answer(); }

  // Each tick waits for the chooser to know its folder, then acts; a chooser that does not
  // show the choice within seconds is cancelled, so that a failing test ends.
  gboolean answer() {
    if (pressed && !chooser) {
      source = 0; // the press chose and closed the chooser
      return G_SOURCE_REMOVE;
    }
    if (!chooser) {
      GList *windows = gtk_window_list_toplevels();
      for (GList *link = windows; link; link = link->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(link->data) &&
            gtk_widget_get_visible(GTK_WIDGET(link->data)))
          chooser = GTK_FILE_CHOOSER(link->data);
      g_list_free(windows);
      if (chooser) g_object_add_weak_pointer(G_OBJECT(chooser), weak());
      return G_SOURCE_CONTINUE;
    }
    // A press that chose nothing leaves the chooser up: it is cancelled after a while, so that
    // the test fails on what the chooser returns instead of waiting for ever.
    if (pressed) return ++ticks < 200 ? G_SOURCE_CONTINUE : respond(GTK_RESPONSE_CANCEL);
    if (!seen) {
      gchar *current = gtk_file_chooser_get_current_folder(chooser);
      g_free(current);
      if (!current && ++ticks < 200) return G_SOURCE_CONTINUE;
      note();
      if (name.empty()) return respond(GTK_RESPONSE_CANCEL);
      if (button_label)
        gtk_file_chooser_set_current_folder(chooser, name.c_str());
      else if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
        gtk_file_chooser_set_current_name(chooser, name.c_str());
      else if (action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER)
        gtk_file_chooser_set_current_folder(chooser, name.c_str());
      else
        gtk_file_chooser_select_filename(chooser, name.c_str());
      return G_SOURCE_CONTINUE;
    }
    // The chooser reads its folder in the background: accept once it has shown the choice for a
    // while (a save chooser accepted while it still reads its folder never answers).
    gchar *chosen = button_label ? gtk_file_chooser_get_current_folder(chooser)
                                 : gtk_file_chooser_get_filename(chooser);
    std::string picked = chosen ? chosen : "";
    g_free(chosen);
    bool ready = action == GTK_FILE_CHOOSER_ACTION_SAVE && !button_label
                     ? picked == folder + "/" + name
                     : picked == name;
    settled = ready ? settled + 1 : 0;
    if (settled > 10 && button_label) {
      if (GtkWidget *button = labelled(GTK_WIDGET(chooser), button_label)) {
        pressed = true;
        ticks = 0;
        gtk_button_clicked(GTK_BUTTON(button));
        return G_SOURCE_CONTINUE;
      }
      return respond(GTK_RESPONSE_CANCEL);
    }
    if (settled > 10) return respond(GTK_RESPONSE_ACCEPT);
    return ++ticks < 400 ? G_SOURCE_CONTINUE : respond(GTK_RESPONSE_CANCEL);
  }

  void note() {
    seen = true;
    title = gtk_window_get_title(GTK_WINDOW(chooser));
    action = gtk_file_chooser_get_action(chooser);
    gchar *current = gtk_file_chooser_get_current_folder(chooser);
    folder = current ? current : "";
    g_free(current);
    GSList *list = gtk_file_chooser_list_filters(chooser);
    for (GSList *link = list; link; link = link->next)
      filters.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(link->data)));
    for (const char *file : {"PATCH.KVT", "p.kvt", "README", "a.bin"}) {
      GtkFileFilterInfo info{};
      info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
      info.display_name = file;
      shown.push_back(list && gtk_file_filter_filter(GTK_FILE_FILTER(list->data), &info));
    }
    g_slist_free(list);
  }

  // The button of `label` among the widget's descendants, or null.
  static GtkWidget *labelled(GtkWidget *widget, const char *label) {
    if (GTK_IS_BUTTON(widget) && g_strcmp0(gtk_button_get_label(GTK_BUTTON(widget)), label) == 0)
      return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget *found = nullptr;
    for (GList *link = children; link && !found; link = link->next)
      found = labelled(GTK_WIDGET(link->data), label);
    g_list_free(children);
    return found;
  }

  gboolean respond(int response) {
    if (chooser) gtk_dialog_response(GTK_DIALOG(chooser), response);
    source = 0;
    return G_SOURCE_REMOVE;
  }
};

std::string temporary_folder() {
  char pattern[] = "/tmp/tavo-chooser-XXXXXX";
  return mkdtemp(pattern);
}

TEST(GtkRuntime, FileChoosersOfferTheFiltersEntriesAndReturnTheChoice) {
  std::string folder = temporary_folder();
  std::string file = folder + "/chosen_файл_αρχείο_文件.bin"; // names in any script
  FILE *made = fopen(file.c_str(), "w");
  ASSERT_NE(made, nullptr);
  fclose(made);
  Window owner;
  owner.create(0, 100, 100, "Owner");
  struct Row {
    bool save;
    const char *filter;
    std::string answer, result;
    std::vector<std::string> filters;
    std::vector<bool> shown; // of PATCH.KVT, p.kvt, README, a.bin by the first entry
  } rows[] = {
      {false,
       "KVT files;*.kvt|All files;*.*",
       file,
       file,
       {"KVT files (*.kvt)", "All files (*.*)"},
       {true, true, false, false}},
      {false, "All files;*.*", "", "", {"All files (*.*)"}, {true, true, true, true}},
      {true,
       "Images;*.png,*.BIN",
       "новый_νέο.kvt",
       folder + "/новый_νέο.kvt",
       {"Images (*.png,*.BIN)"},
       {false, false, false, true}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.filter);
    char filename[260] = "left over";
    ChooserAnswer answer(row.answer);
    bool chosen = row.save ? toolkit().file_save(&owner, filename, folder.c_str(), row.filter)
                           : toolkit().file_open(&owner, filename, folder.c_str(), row.filter);
    EXPECT_TRUE(answer.seen);
    EXPECT_EQ(answer.action,
              row.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN);
    EXPECT_EQ(answer.folder, folder);
    EXPECT_EQ(answer.filters, row.filters);
    EXPECT_EQ(answer.shown, row.shown);
    EXPECT_EQ(chosen, !row.answer.empty());
    EXPECT_EQ(std::string(filename), row.result);
  }
  remove(file.c_str());
  rmdir(folder.c_str());
}

// Chooses `name` in the next open chooser and accepts it; then notes the warning that comes over
// the chooser, dismisses it, and cancels the chooser once it is back. Its timer lasts as long as
// the object.
class LongNameAnswer {
public:
  explicit LongNameAnswer(std::string file)
      : name(std::move(file)), source(g_timeout_add(20, &LongNameAnswer::tick, this)) {}
  ~LongNameAnswer() { g_source_remove(source); }

  std::string warning, warning_title;
  bool cancelled = false;

private:
  std::string name;
  guint source;
  int ticks = 0, settled = 0;
  bool accepted = false;

  static gboolean tick(gpointer self) { return static_cast<LongNameAnswer *>(self)->answer(); }

  static GtkWidget *shown(bool (*kind)(GtkWidget *)) {
    GtkWidget *found = nullptr;
    GList *windows = gtk_window_list_toplevels();
    for (GList *link = windows; link; link = link->next)
      if (kind(GTK_WIDGET(link->data)) && gtk_widget_get_mapped(GTK_WIDGET(link->data)))
        found = GTK_WIDGET(link->data);
    g_list_free(windows);
    return found;
  }
  static bool chooser_kind(GtkWidget *widget) { return GTK_IS_FILE_CHOOSER_DIALOG(widget); }
  static bool message_kind(GtkWidget *widget) { return GTK_IS_MESSAGE_DIALOG(widget); }

  gboolean answer() {
    if (cancelled || ++ticks > 1500) return G_SOURCE_CONTINUE;
    if (GtkWidget *message = shown(message_kind)) {
      gchar *text = nullptr;
      g_object_get(message, "text", &text, nullptr);
      warning = text ? text : "";
      g_free(text);
      warning_title = gtk_window_get_title(GTK_WINDOW(message));
      gtk_dialog_response(GTK_DIALOG(message), GTK_RESPONSE_OK);
      return G_SOURCE_CONTINUE;
    }
    GtkWidget *dialog = shown(chooser_kind);
    if (!dialog) return G_SOURCE_CONTINUE;
    GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
    if (accepted) {
      if (!warning.empty()) {
        cancelled = true;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
      }
      return G_SOURCE_CONTINUE;
    }
    gchar *chosen = gtk_file_chooser_get_filename(chooser);
    bool ready = chosen && name == chosen;
    g_free(chosen);
    if (!ready) gtk_file_chooser_select_filename(chooser, name.c_str());
    settled = ready ? settled + 1 : 0;
    if (settled > 10) {
      accepted = true;
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    }
    return G_SOURCE_CONTINUE;
  }
};

// A full name longer than the program takes is neither cut nor dropped unsaid: the chooser
// says so and stays for another choice.
TEST(GtkRuntime, AFileWhoseNameIsTooLongIsRefusedInTheChooserWithAWord) {
  std::string folder = temporary_folder();
  std::string file = folder + "/" + std::string(250, 'n') + ".kvt";
  ASSERT_GE(file.size(), 260u);
  FILE *made = fopen(file.c_str(), "w");
  ASSERT_NE(made, nullptr);
  fclose(made);
  char filename[260] = "left over";
  LongNameAnswer user(file);
  EXPECT_FALSE(toolkit().file_open(nullptr, filename, folder.c_str(), "All files;*.*"));
  EXPECT_EQ(user.warning, pToolkit::name_too_long);
  EXPECT_EQ(user.warning_title, "Open");
  EXPECT_TRUE(user.cancelled);
  EXPECT_STREQ(filename, "");
  remove(file.c_str());
  rmdir(folder.c_str());
}

// The file choosers' own button for the folder they show: pressed there, it chooses that folder
// in the open and the save chooser alike.
TEST(GtkRuntime, FileChoosersChooseTheFolderShownThroughTheirFolderButton) {
  std::string folder = temporary_folder();
  std::string inner = folder + "/папка φάκελος";
  ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
  for (bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    char filename[260] = "left over";
    ChooserAnswer answer(inner, "Choose this folder");
    bool chosen = save ? toolkit().file_save(nullptr, filename, folder.c_str(), "All files;*.*",
                                             "Choose this folder")
                       : toolkit().file_open(nullptr, filename, folder.c_str(), "All files;*.*",
                                             "Choose this folder");
    EXPECT_TRUE(answer.seen);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(std::string(filename), inner);
  }
  rmdir(inner.c_str());
  rmdir(folder.c_str());
}

TEST(GtkRuntime, FolderChooserReturnsTheFolderOrNothing) {
  std::string folder = temporary_folder();
  for (const std::string &answer : {folder, std::string()}) {
    char path[260] = "left over";
    ChooserAnswer chooser(answer);
    EXPECT_EQ(toolkit().folder_select(nullptr, path), !answer.empty());
    EXPECT_TRUE(chooser.seen);
    EXPECT_EQ(chooser.title, "Select Folder");
    EXPECT_EQ(chooser.action, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    EXPECT_EQ(std::string(path), answer);
  }
  rmdir(folder.c_str());
}

// The desktop's screen-saver service, on the session bus, on a thread and main loop of its own
// so that the toolkit's calls from this thread get their answers.
class ScreenSaverService {
public:
  std::atomic<int> inhibits{0}, uninhibits{0};
  std::atomic<unsigned> released{0}; // the cookie given back
  static constexpr unsigned cookie = 42;

  ScreenSaverService() : thread([this] { serve(); }) {
    while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~ScreenSaverService() {
    g_main_loop_quit(loop);
    thread.join();
  }

private:
  std::atomic<bool> ready{false};
  GMainLoop *loop = nullptr;
  std::thread thread;

  static void call(GDBusConnection *, const gchar *, const gchar *, const gchar *,
                   const gchar *method, GVariant *arguments, GDBusMethodInvocation *invocation,
                   gpointer data) {
    ScreenSaverService &self = *static_cast<ScreenSaverService *>(data);
    if (g_str_equal(method, "Inhibit")) {
      self.inhibits++;
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", cookie));
    } else {
      guint32 given = 0;
      g_variant_get(arguments, "(u)", &given);
      self.released = given;
      self.uninhibits++;
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  void serve() {
    GMainContext *context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop = g_main_loop_new(context, false);
    GDBusConnection *bus = g_dbus_connection_new_for_address_sync(
        g_getenv("DBUS_SESSION_BUS_ADDRESS"),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo *node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.ScreenSaver'>"
        "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='u' direction='out'/></method>"
        "<method name='UnInhibit'><arg type='u' direction='in'/></method>"
        "</interface></node>",
        nullptr);
    static const GDBusInterfaceVTable methods = {call, nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, "/org/freedesktop/ScreenSaver", node->interfaces[0],
                                      &methods, this, nullptr, nullptr);
    g_bus_own_name_on_connection(
        bus, "org.freedesktop.ScreenSaver", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection *, const gchar *, gpointer self) {
          static_cast<ScreenSaverService *>(self)->ready = true;
        },
        nullptr, this, nullptr);
    g_main_loop_run(loop);
    g_dbus_node_info_unref(node);
    g_object_unref(bus);
    g_main_loop_unref(loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }
};

TEST(GtkRuntime, TheScreenSaverIsKeptOffThroughTheDesktopsServiceWhereThereIsOne) {
  ASSERT_NE(g_getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run on a session bus";
  toolkit().disable_screensaver(); // no service: nothing to ask
  EXPECT_EQ(toolkit().p->screensaver_cookie, 0u);
  toolkit().enable_screensaver();

  ScreenSaverService service;
  toolkit().disable_screensaver();
  toolkit().disable_screensaver(); // held already
  EXPECT_EQ(service.inhibits, 1);
  EXPECT_EQ(toolkit().p->screensaver_cookie, ScreenSaverService::cookie);
  toolkit().enable_screensaver();
  toolkit().enable_screensaver();
  EXPECT_EQ(service.uninhibits, 1);
  EXPECT_EQ(service.released, ScreenSaverService::cookie);
  EXPECT_EQ(toolkit().p->screensaver_cookie, 0u);
  EXPECT_TRUE(toolkit().p->screensaver_enabled);
}

} // namespace
