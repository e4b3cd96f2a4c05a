// drag_source.cpp -- another X client to drag from, as a file manager is: a small GTK window in
// the bottom right corner of the screen, titled "drag source", whose whole area can be dragged
// with the left button. It offers the files named on its command line as a file list
// (text/uri-list) and as text (their addresses, one a line), as file managers do; with --text
// first it offers the one text that follows, as an editor does. It ends when the drag ends: with
// status 0 when the drop was taken, 1 otherwise (2: a wrong command line).
// tests/support/drag-files.sh drives it.
//   drag_source FILE...
//   drag_source --text TEXT
#include <gtk/gtk.h>

#include <cstring>

namespace {

enum Offer : guint { uri_list, text };

struct Source {
  gchar **uris = nullptr; // the files' addresses, or null when a text is offered
  const char *text = nullptr;
  bool failed = false;
  int status = 1;
};

void on_data_get(GtkWidget *, GdkDragContext *, GtkSelectionData *data, guint info, guint,
                 gpointer user) {
  Source *source = static_cast<Source *>(user);
  if (!source->uris) {
    gtk_selection_data_set_text(data, source->text, -1);
    return;
  }
  if (info == uri_list) {
    gtk_selection_data_set_uris(data, source->uris);
    return;
  }
  gchar *lines = g_strjoinv("\n", source->uris);
  gtk_selection_data_set_text(data, lines, -1);
  g_free(lines);
}

// A drag that ends on no taker, or is refused there, ends with drag-failed before drag-end.
gboolean on_failed(GtkWidget *, GdkDragContext *, GtkDragResult, gpointer user) {
  static_cast<Source *>(user)->failed = true;
  return false;
}

void on_end(GtkWidget *, GdkDragContext *, gpointer user) {
  Source *source = static_cast<Source *>(user);
  source->status = source->failed ? 1 : 0;
  gtk_main_quit();
}

} // namespace

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  Source source;
  GtkTargetList *targets = gtk_target_list_new(nullptr, 0);
  if (argc == 3 && strcmp(argv[1], "--text") == 0) {
    source.text = argv[2];
  } else if (argc > 1) {
    source.uris = g_new0(gchar *, argc);
    for (int i = 1; i < argc; i++) {
      source.uris[i - 1] = g_filename_to_uri(argv[i], nullptr, nullptr);
      if (!source.uris[i - 1]) return 2;
    }
    gtk_target_list_add_uri_targets(targets, uri_list);
  } else {
    return 2;
  }
  gtk_target_list_add_text_targets(targets, text);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 100, 100);
  GdkRectangle screen{};
  gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &screen);
  gtk_window_move(GTK_WINDOW(window), screen.width - 110, screen.height - 110);
  GtkWidget *area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_source_set_target_list(area, targets);
  gtk_target_list_unref(targets);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(on_data_get), &source);
  g_signal_connect(area, "drag-failed", G_CALLBACK(on_failed), &source);
  g_signal_connect(area, "drag-end", G_CALLBACK(on_end), &source);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  g_strfreev(source.uris);
  return source.status;
}
