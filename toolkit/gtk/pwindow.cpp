// pwindow.cpp -- the GTK part of a top-level window: a window holding, top to bottom, its menu
// bar, the client area (a layout of exactly the size asked for, where controls sit at fixed places)
// and its status bar. The window cannot be resized by the user: GTK sizes it to what it holds.
#include "toolkit/gtk/pwindow.h"

#include "toolkit/gtk/pbutton.h"
#include "toolkit/gtk/pformcontrol.h"
#include "toolkit/gtk/pmenugroup.h"
#include "toolkit/gtk/ptoolkit.h"

#include <initializer_list>

namespace libtavo {

namespace {

Window *window_of(gpointer data) {
  Widget *widget = widget_of(data);
  return widget && widget->type == WidgetType::Window ? static_cast<Window *>(widget) : nullptr;
}

// The close box never closes by itself: the handler decides.
gboolean on_delete(GtkWidget *, GdkEvent *, gpointer data) {
  if (Window *window = window_of(data)) report_close(*window);
  return true;
}

// Keys reach the window itself only while none of its controls has the keyboard, as on the
// other platforms; they then go on to GTK's own handling.
gboolean on_key(GtkWidget *native, GdkEventKey *event, gpointer data) {
  Window *window = window_of(data);
  if (window && !gtk_window_get_focus(GTK_WINDOW(native)))
    report_key(*window, event->type == GDK_KEY_PRESS, pToolkit::translate_key(event->keyval));
  return false;
}

// The menu loop begins when the first menu of the bar opens and ends when the bar lets go.
void on_menu_shown(GtkWidget *, gpointer data) {
  Window *window = window_of(data);
  if (!window || window->p.menu_open) return;
  window->p.menu_open = true;
  report_menu_enter(*window);
}

void on_menu_done(GtkMenuShell *, gpointer data) {
  if (Window *window = window_of(data)) window->p.menu_open = false;
}

// A drop of a file list: the local files' names in UTF-8, at the point of the drop in the
// client area, below the menu bar. Names of other places than files are left out.
void on_drag_data(GtkWidget *native, GdkDragContext *, gint x, gint y, GtkSelectionData *data,
                  guint, guint, gpointer user) {
  Window *window = window_of(user);
  gchar **uris = gtk_selection_data_get_uris(data);
  if (!window || !uris) {
    g_strfreev(uris);
    return;
  }
  orva::vector<orva::string> names;
  for (gchar **uri = uris; *uri; uri++) {
    gchar *file = g_filename_from_uri(*uri, nullptr, nullptr);
    gchar *name = file ? g_filename_to_utf8(file, -1, nullptr, nullptr, nullptr) : nullptr;
    if (name) names[names.size()] = name;
    g_free(name);
    g_free(file);
  }
  g_strfreev(uris);
  int client_x = x, client_y = y;
  gtk_widget_translate_coordinates(native, window->p.client, x, y, &client_x, &client_y);
  report_drop(*window, names, client_x, client_y);
}

GdkRectangle primary_workarea() {
  GdkRectangle area{0, 0, 0, 0};
  if (GdkMonitor *monitor = primary_monitor()) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

} // namespace

void pWindow::show(bool state) {
  if (!state) {
    gtk_widget_hide(window);
    return;
  }
  // Mapped first: the keyboard goes only to a window on screen.
  gtk_widget_show(window);
  gtk_window_present(GTK_WINDOW(window));
}

bool pWindow::visible() {
  return gtk_widget_get_visible(window);
}

NativeHandle pWindow::handle() {
  return reinterpret_cast<NativeHandle>(window);
}

void pWindow::create(const char *title) {
  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title);
  gtk_window_set_resizable(GTK_WINDOW(window), false);
  gtk_style_context_add_class(gtk_widget_get_style_context(window), pToolkit::style_class);
  layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  menubar = gtk_menu_bar_new();
  client = gtk_layout_new(nullptr, nullptr);
  statusbar = gtk_statusbar_new();
  // The client area keeps its own size whatever the bars would have.
  gtk_widget_set_halign(client, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(layout), menubar, false, false, 0);
  gtk_box_pack_start(GTK_BOX(layout), client, false, false, 0);
  gtk_box_pack_end(GTK_BOX(layout), statusbar, false, false, 0);
  gtk_container_add(GTK_CONTAINER(window), layout);
  gtk_widget_show(layout);
  gtk_widget_show(client);
  gpointer data = signal_data(*this);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), data);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), data);
  g_signal_connect(window, "key-release-event", G_CALLBACK(on_key), data);
  g_signal_connect(menubar, "deactivate", G_CALLBACK(on_menu_done), data);
  GdkRectangle area = primary_workarea();
  gtk_window_move(GTK_WINDOW(window), area.x, area.y);
  resize();
}

void pWindow::set_text(const char *title) {
  gtk_window_set_title(GTK_WINDOW(window), title);
}

void pWindow::accept_drops() {
  gtk_drag_dest_set(window, GTK_DEST_DEFAULT_ALL, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_dest_add_uri_targets(window);
  g_signal_connect(window, "drag-data-received", G_CALLBACK(on_drag_data), signal_data(*this));
}

void pWindow::focus() {
  gtk_window_present(GTK_WINDOW(window));
}

bool pWindow::focused() {
  return gtk_window_is_active(GTK_WINDOW(window));
}

void pWindow::minimize() {
  gtk_window_iconify(GTK_WINDOW(window));
}

// The client area asks for its size and the bars add theirs. What would be larger than the
// screen is cut to it, from the client area, and placed at 0; in full-screen mode the client
// area takes the screen less the bars.
void pWindow::resize() {
  unsigned bars_width = 0, bars_height = 0;
  for (GtkWidget *bar : {menubar, statusbar}) {
    bool hidden = !gtk_widget_get_visible(bar);
    if (hidden && !(bar == statusbar && keeps_status_room)) continue;
    // A hidden widget asks for no room: the kept room is measured with the bar shown.
    if (hidden) gtk_widget_show(bar);
    int bar_width = 0, bar_height = 0;
    gtk_widget_get_preferred_width(bar, &bar_width, nullptr);
    gtk_widget_get_preferred_height(bar, nullptr, &bar_height);
    if (hidden) gtk_widget_hide(bar);
    bars_width = orva::max(bars_width, unsigned(bar_width));
    bars_height += unsigned(bar_height);
  }
  // Full screen asks for more than any screen: the place then cuts it to the whole screen.
  unsigned wanted_width = is_fullscreen ? UINT32_MAX : orva::max(width, bars_width);
  unsigned wanted_height =
      is_fullscreen ? UINT32_MAX : orva::min(height, UINT32_MAX - bars_height) + bars_height;
  ScreenPlace place = place_on_screen(wanted_width, wanted_height);
  unsigned client_width = is_fullscreen ? place.width : orva::min(width, place.width);
  unsigned client_height = place.height - orva::min(bars_height, place.height);
  gtk_widget_set_size_request(client, int(client_width), int(client_height));
  // The hidden status bar's room stays empty below the client area.
  if (keeps_status_room) gtk_widget_set_size_request(layout, -1, int(client_height + bars_height));
  if (is_fullscreen || is_centered) gtk_window_move(GTK_WINDOW(window), int(place.x), int(place.y));
}

void pWindow::move(int x, int y) {
  gtk_window_move(GTK_WINDOW(window), x, y);
}

// What GTK gave the client area once the window is on screen, what it asks for before.
unsigned pWindow::client_width() {
  if (gtk_widget_get_mapped(client)) return unsigned(gtk_widget_get_allocated_width(client));
  int requested = 0;
  gtk_widget_get_size_request(client, &requested, nullptr);
  return unsigned(requested);
}

unsigned pWindow::client_height() {
  if (gtk_widget_get_mapped(client)) return unsigned(gtk_widget_get_allocated_height(client));
  int requested = 0;
  gtk_widget_get_size_request(client, nullptr, &requested);
  return unsigned(requested);
}

// A desktop without a window manager honours no full-screen request: the window also covers the
// screen by its own size and place.
void pWindow::apply_fullscreen() {
  gtk_window_set_decorated(GTK_WINDOW(window), !is_fullscreen);
  if (is_fullscreen)
    gtk_window_fullscreen(GTK_WINDOW(window));
  else
    gtk_window_unfullscreen(GTK_WINDOW(window));
  resize();
}

void pWindow::set_background_color(uint8_t red, uint8_t green, uint8_t blue) {
  GtkStyleContext *style = gtk_widget_get_style_context(window);
  if (background) {
    gtk_style_context_remove_provider(style, GTK_STYLE_PROVIDER(background));
    g_object_unref(background);
  }
  background = gtk_css_provider_new();
  gchar *css = g_strdup_printf("window { background: rgb(%u, %u, %u); }", red, green, blue);
  gtk_css_provider_load_from_data(background, css, -1, nullptr);
  g_free(css);
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(background),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void pWindow::apply_opacity() {
  gtk_widget_set_opacity(window, opacity / 255.0);
}

// GDK's pixel buffers hold the bytes red, green, blue, alpha.
void pWindow::set_icon(unsigned icon_width, unsigned icon_height, const uint32_t *pixels) {
  if (!icon_width || !icon_height || !pixels) return;
  GdkPixbuf *icon = gdk_pixbuf_new(GDK_COLORSPACE_RGB, true, 8, int(icon_width), int(icon_height));
  guchar *bytes = gdk_pixbuf_get_pixels(icon);
  int stride = gdk_pixbuf_get_rowstride(icon);
  for (unsigned y = 0; y < icon_height; y++) {
    for (unsigned x = 0; x < icon_width; x++) {
      uint32_t pixel = pixels[size_t(y) * icon_width + x];
      guchar *out = bytes + size_t(y) * stride + x * 4;
      out[0] = guchar(pixel >> 16);
      out[1] = guchar(pixel >> 8);
      out[2] = guchar(pixel);
      out[3] = guchar(pixel >> 24);
    }
  }
  gtk_window_set_icon(GTK_WINDOW(window), icon);
  g_object_unref(icon);
}

// GTK's own Tab order would follow the places; the chain keeps the order of attach.
void pWindow::attach(FormControl &control, int x, int y) {
  GtkWidget *widget = control.p.widget;
  if (GtkWidget *parent = gtk_widget_get_parent(widget))
    gtk_container_remove(GTK_CONTAINER(parent), widget);
  gtk_layout_put(GTK_LAYOUT(client), widget, x, y);
  tab_order[tab_order.size()] = widget;
  GList *chain = nullptr;
  for (uint32_t i = tab_order.size(); i-- > 0;) chain = g_list_prepend(chain, tab_order[i]);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_container_set_focus_chain(GTK_CONTAINER(client), chain);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_list_free(chain);
}

void pWindow::attach(Window &child, int x, int y) {
  GtkWidget *panel = child.p.layout;
  if (gtk_widget_get_parent(panel) == client) return;
  g_object_ref(panel);
  gtk_container_remove(GTK_CONTAINER(child.p.window), panel);
  gtk_layout_put(GTK_LAYOUT(client), panel, x, y);
  g_object_unref(panel);
  gtk_widget_hide(child.p.window);
}

void pWindow::attach(MenuGroup &group) {
  GtkWidget *entry = gtk_menu_item_new_with_mnemonic(mnemonic_of(group.p.caption()));
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry), group.p.menu);
  g_signal_connect(group.p.menu, "show", G_CALLBACK(on_menu_shown), signal_data(*this));
  gtk_widget_show(entry);
  gtk_menu_shell_append(GTK_MENU_SHELL(menubar), entry);
  if (!menu_visible()) show_menu(true);
  resize();
}

void pWindow::move(FormControl &control, int x, int y) {
  if (gtk_widget_get_parent(control.p.widget) == client)
    gtk_layout_move(GTK_LAYOUT(client), control.p.widget, x, y);
}

void pWindow::move(Window &child, int x, int y) {
  if (gtk_widget_get_parent(child.p.layout) == client)
    gtk_layout_move(GTK_LAYOUT(client), child.p.layout, x, y);
}

// Return in a one-line edit box activates the window's default widget (see peditbox.cpp), as
// it does on a focused check box; a focused push button takes Return for itself.
void pWindow::apply_default() {
  gtk_widget_set_can_default(default_button->p.widget, true);
  gtk_window_set_default(GTK_WINDOW(window), default_button->p.widget);
}

void pWindow::show_status(bool state) {
  gtk_widget_set_visible(statusbar, state);
}

bool pWindow::status_visible() {
  return gtk_widget_get_visible(statusbar);
}

void pWindow::set_status_text(const char *text) {
  gtk_statusbar_remove_all(GTK_STATUSBAR(statusbar), 0);
  gtk_statusbar_push(GTK_STATUSBAR(statusbar), 0, text);
}

void pWindow::show_menu(bool state) {
  gtk_widget_set_visible(menubar, state);
}

bool pWindow::menu_visible() {
  return gtk_widget_get_visible(menubar);
}

} // namespace libtavo
