// rig.h -- helpers for the toolkit's GTK tests: the native widgets behind the public ones, their
// sizes, places and texts, and pictures of what they draw.
#pragma once

#include "tests/toolkit/portable.h"
#include "toolkit/gtk/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace rig {

inline GtkWidget *native(libtavo::Widget &widget) {
  return reinterpret_cast<GtkWidget *>(widget.handle());
}

// Shows the window and waits until GTK has mapped and sized it.
inline bool show_and_wait(libtavo::Window &window) {
  window.show(true);
  return wait_until([&] { return gtk_widget_get_mapped(window.p.client); });
}

// A widget's place and size in its window's client area.
struct Place {
  int x, y, width, height;
  bool operator==(const Place &other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
};

inline Place place_in(GtkWidget *widget, GtkWidget *client) {
  int x = -1, y = -1;
  gtk_widget_translate_coordinates(widget, client, 0, 0, &x, &y);
  return {x, y, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
}

// Whether GTK lays the widget out at `expected` within a while; the place it has otherwise.
inline testing::AssertionResult placed(GtkWidget *widget, GtkWidget *client,
                                       const Place &expected) {
  wait_until([&] { return place_in(widget, client) == expected; }, 2);
  Place place = place_in(widget, client);
  if (place == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "at " << place.x << ", " << place.y << ", " << place.width << " x " << place.height;
}

// Whether the widget has the keyboard focus of its window.
inline bool focused(GtkWidget *widget) {
  GtkWidget *top = gtk_widget_get_toplevel(widget);
  return GTK_IS_WINDOW(top) && gtk_window_get_focus(GTK_WINDOW(top)) == widget;
}

inline std::string text_of(GtkWidget *widget) {
  if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
  if (GTK_IS_FRAME(widget)) return gtk_frame_get_label(GTK_FRAME(widget));
  if (GTK_IS_BUTTON(widget)) return gtk_button_get_label(GTK_BUTTON(widget));
  if (GTK_IS_ENTRY(widget)) return gtk_entry_get_text(GTK_ENTRY(widget));
  if (GTK_IS_TEXT_VIEW(widget)) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar *text = gtk_text_buffer_get_text(buffer, &start, &end, false);
    std::string result = text;
    g_free(text);
    return result;
  }
  return "<no text>";
}

// What `widget` draws, as 0x00RRGGBB pixels of its own size.
class Picture {
public:
  explicit Picture(GtkWidget *widget)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                           gtk_widget_get_allocated_width(widget),
                                           gtk_widget_get_allocated_height(widget))) {
    cairo_t *cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 1, 0, 1); // what nothing painted over shows
    cairo_paint(cairo);
    gtk_widget_draw(widget, cairo);
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
  }
  ~Picture() { cairo_surface_destroy(surface); }
  Picture(const Picture &) = delete;
  Picture &operator=(const Picture &) = delete;

  uint32_t at(int x, int y) const {
    const unsigned char *row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t *>(row)[x] & 0xFFFFFF;
  }

private:
  cairo_surface_t *surface;
};

// A key event as the X server would deliver it to a window on screen, with the key's code where
// the keyboard map has the key: GTK's key bindings (Return's among them) go by the code.
inline void send_key(GtkWidget *window, GdkEventType type, guint keyval) {
  GdkEvent *event = gdk_event_new(type);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->key.keyval = keyval;
  GdkKeymapKey *keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                        keyval, &keys, &count) &&
      count > 0) {
    event->key.hardware_keycode = guint16(keys[0].keycode);
    event->key.group = guint8(keys[0].group);
  }
  g_free(keys);
  event->key.time = GDK_CURRENT_TIME;
  gdk_event_set_device(
      event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(window, event);
  gdk_event_free(event);
}

inline void send_key(libtavo::Window &window, GdkEventType type, guint keyval) {
  send_key(window.p.window, type, keyval);
}

} // namespace rig
