// probe.cpp -- the GTK test rig's probe: windows and controls read back from GTK, Return sent as
// the X server delivers keys, and the question answered from the main loop it runs.
#include "tests/toolkit/probe.h"

#include "tests/toolkit/gtk/rig.h"

using namespace libtavo;

namespace rig {

bool show_on_screen(Window &window) {
  return show_and_wait(window);
}

bool has_keyboard(FormControl &control) {
  return focused(control.p.view);
}

bool focus_and_wait(FormControl &control) {
  control.focus();
  return wait_until([&] { return has_keyboard(control); });
}

// What Tab is bound to in a window; it moves the keyboard only in the window that has it.
void press_tab(Window &window) {
  wait_until([&] { return window.focused(); });
  g_signal_emit_by_name(window.p.window, "move-focus", GTK_DIR_TAB_FORWARD);
}

// A button pressed from elsewhere stays down a moment before its click: the keys' effect is
// there once no control of the window is held down.
void press_return(Window &window, bool keypad) {
  guint key = keypad ? GDK_KEY_KP_Enter : GDK_KEY_Return;
  send_key(window, GDK_KEY_PRESS, key);
  send_key(window, GDK_KEY_RELEASE, key);
  auto held = [&] {
    for (uint32_t i = 0; i < window.p.tab_order.size(); i++)
      if (gtk_widget_get_state_flags(window.p.tab_order[i]) & GTK_STATE_FLAG_ACTIVE) return true;
    return false;
  };
  wait_until([&] { return !held(); });
}

namespace {

// Answers the next message dialog of this process from the main loop it runs, once the dialog
// is shown with its focus set, after noting what it shows. Its timer lasts as long as the
// object.
class MessageDialogProbe : public QuestionProbe {
public:
  explicit MessageDialogProbe(Reply answer)
      : reply(answer), source(g_timeout_add(20, &MessageDialogProbe::tick, this)) {}
  ~MessageDialogProbe() override { g_source_remove(source); }

  QuestionSeen seen() override { return notes; }

private:
  Reply reply;
  guint source;
  QuestionSeen notes;
  int ticks = 0;
  bool clicked = false;

  static gboolean tick(gpointer self) { return static_cast<MessageDialogProbe *>(self)->answer(); }

  // The answer whose button `widget` is.
  static Answer answer_of(GtkDialog *dialog, GtkWidget *widget) {
    if (!widget) return Answer::none;
    if (gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_YES) == widget) return Answer::yes;
    if (gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_NO) == widget) return Answer::no;
    return Answer::none;
  }

  gboolean answer() {
    GtkWidget *found = nullptr;
    GList *windows = gtk_window_list_toplevels();
    for (GList *link = windows; link; link = link->next)
      if (GTK_IS_MESSAGE_DIALOG(link->data) && gtk_widget_get_mapped(GTK_WIDGET(link->data)))
        found = GTK_WIDGET(link->data);
    g_list_free(windows);
    if (!found || clicked) return G_SOURCE_CONTINUE;
    GtkDialog *dialog = GTK_DIALOG(found);
    if (!notes.seen) {
      if (!gtk_window_get_focus(GTK_WINDOW(found)) && ++ticks < 200) return G_SOURCE_CONTINUE;
      note(dialog);
      if (reply != Reply::enter) {
        gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(
            dialog, reply == Reply::yes ? GTK_RESPONSE_YES : GTK_RESPONSE_NO)));
        clicked = true;
        return G_SOURCE_CONTINUE;
      }
      send_key(found, GDK_KEY_PRESS, GDK_KEY_Return);
      send_key(found, GDK_KEY_RELEASE, GDK_KEY_Return);
      ticks = 0;
      return G_SOURCE_CONTINUE;
    }
    // Still shown a while after Return: Yes ends it, so that the test fails instead of hanging.
    if (++ticks > 100) gtk_dialog_response(dialog, GTK_RESPONSE_YES);
    return G_SOURCE_CONTINUE;
  }

  void note(GtkDialog *dialog) {
    GtkWindow *window = GTK_WINDOW(dialog);
    notes.seen = true;
    notes.title = gtk_window_get_title(window);
    gchar *shown = nullptr;
    g_object_get(dialog, "text", &shown, nullptr);
    notes.text = shown ? shown : "";
    g_free(shown);
    notes.owner = reinterpret_cast<NativeHandle>(gtk_window_get_transient_for(window));
    notes.default_answer = answer_of(dialog, gtk_window_get_default_widget(window));
    notes.focused = answer_of(dialog, gtk_window_get_focus(window));
  }
};

} // namespace

std::unique_ptr<QuestionProbe> answer_next_question(Reply reply) {
  return std::unique_ptr<QuestionProbe>(new MessageDialogProbe(reply));
}

} // namespace rig
