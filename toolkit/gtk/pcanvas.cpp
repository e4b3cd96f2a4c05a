// pcanvas.cpp -- a canvas: a GtkDrawingArea that paints black and then the picture, whose pixels
// 0x00RRGGBB are cairo's RGB24 as they lie in memory.
#include "toolkit/gtk/pcanvas.h"

namespace libtavo {

namespace {

gboolean on_draw(GtkWidget *, cairo_t *cairo, gpointer data) {
  cairo_set_source_rgb(cairo, 0, 0, 0);
  cairo_paint(cairo);
  Widget *widget = widget_of(data);
  if (!widget || widget->type != WidgetType::Canvas) return true;
  pCanvas &canvas = static_cast<Canvas *>(widget)->p;
  if (!canvas.buffer) return true;
  cairo_surface_t *picture = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char *>(canvas.buffer), CAIRO_FORMAT_RGB24, int(canvas.width),
      int(canvas.height), int(canvas.pitch));
  cairo_set_source_surface(cairo, picture, 0, 0);
  cairo_paint(cairo);
  cairo_surface_destroy(picture);
  return true;
}

} // namespace

void pCanvas::create(unsigned area_width, unsigned area_height) {
  GtkWidget *area = gtk_drawing_area_new();
  g_signal_connect(area, "draw", G_CALLBACK(on_draw), signal_data(*this));
  adopt(*this, area, area_width, area_height);
}

void pCanvas::redraw() {
  gtk_widget_queue_draw(widget);
}

} // namespace libtavo
