// peditbox.cpp -- a text field: a GtkEntry for one line; for several lines a GtkTextView, scrolled
// as the flags ask.
#include "toolkit/gtk/peditbox.h"

#include <cstring>

namespace libtavo {

namespace {

// Scrolling that the flags ask for: a bar always there, none and no scrolling at all, or (with
// neither flag) scrolling as the caret moves without a bar.
GtkPolicyType policy(unsigned flags, unsigned on, unsigned off) {
  if (flags & on) return GTK_POLICY_ALWAYS;
  if (flags & off) return GTK_POLICY_NEVER;
  return GTK_POLICY_EXTERNAL;
}

void on_changed(gpointer, gpointer data) {
  if (Widget *widget = widget_of(data)) report_change(*widget);
}

} // namespace

void pEditbox::create(unsigned flags, unsigned width, unsigned height) {
  bool editable = !(flags & Editbox::readonly);
  if (!(flags & Editbox::multiline)) {
    GtkWidget *entry = gtk_entry_new();
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 0); // no width of its own beyond the one asked for
    gtk_editable_set_editable(GTK_EDITABLE(entry), editable);
    // Return presses the window's default button.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), true);
    g_signal_connect(entry, "changed", G_CALLBACK(on_changed), signal_data(*this));
    adopt(*this, entry, width, height);
    return;
  }
  GtkWidget *text = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(text), editable);
  gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(text), editable);
  g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(text)), "changed", G_CALLBACK(on_changed),
                   signal_data(*this));
  // Without horizontal scrolling the lines break at the field's edge.
  if ((flags & Editbox::hscroll_off) && !(flags & Editbox::hscroll_on))
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(text), GTK_WRAP_WORD_CHAR);
  GtkWidget *frame = scrolled(text, policy(flags, Editbox::hscroll_on, Editbox::hscroll_off),
                              policy(flags, Editbox::vscroll_on, Editbox::vscroll_off));
  adopt(*this, frame, width, height, text);
}

void pEditbox::set_text(const char *text) {
  if (GTK_IS_ENTRY(view))
    gtk_entry_set_text(GTK_ENTRY(view), text);
  else
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), text, -1);
}

// A cut falls before the character that would not fit whole.
void pEditbox::get_text(char *buffer, unsigned length) {
  gchar *owned = nullptr;
  const char *text = "";
  if (GTK_IS_ENTRY(view)) {
    text = gtk_entry_get_text(GTK_ENTRY(view));
  } else {
    GtkTextBuffer *lines = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(lines, &start, &end);
    text = owned = gtk_text_buffer_get_text(lines, &start, &end, false);
  }
  size_t size = strlen(text);
  if (size >= length) {
    size = length - 1;
    while (size && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) size--;
  }
  memcpy(buffer, text, size);
  buffer[size] = 0;
  g_free(owned);
}

} // namespace libtavo
