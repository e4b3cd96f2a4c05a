// controls_test.cpp -- the GTK controls: their widget kinds, sizes, places and texts, what the
// edit box's flags make of it, clicks as GTK delivers them, enabling, showing and focus, read
// back from the GTK widgets.
#include "tests/toolkit/gtk/rig.h"

#include <gtest/gtest.h>

#include <functional>

using namespace libtavo;
using rig::make;

namespace {

// One shown window that the controls of these tests are attached to.
Window &window() {
  // The lambda runs once, on the first call, and every later call returns the same shown window.
  // The tests in this file therefore share it: controls attached by an earlier test may still be
  // there, so a test reads back its own controls and never counts on an empty window.
  static Window &shown = []() -> Window & {
    Window &w = make<Window>();
    w.create(0, 600, 400, "controls");
    rig::show_and_wait(w);
    return w;
  }();
  return shown;
}

TEST(GtkControls, KindSizePlaceAndTextOfEachControl) {
  Label &label = make<Label>();
  Button &button = make<Button>();
  Checkbox &checkbox = make<Checkbox>();
  Radiobox &radiobox = make<Radiobox>();
  Frame &frame = make<Frame>();
  Editbox &single = make<Editbox>(), &log = make<Editbox>();
  orva::array<Radiobox *> group;
  // The radio button is in the group before its create is called with that group. The create
  // lambda takes the group by reference, so the array has to stay alive until the loop below has
  // run.
  group.append(&radiobox);
  const char *const long_text = "Target file to apply patch to: (file will be overwritten)";
  // Building the table creates no native widget. Each row keeps a reference to its control and a
  // deferred create call, so the loop can look at the control both before and after that call.
  struct Row {
    const char *name;
    std::function<void()> create;
    FormControl &control;
    GType kind;
    rig::Place place;
    const char *text;
  } rows[] = {
      // A text wider than the label still leaves it the size asked for.
      {"label",
       [&] { label.create(0, 200, 20, long_text); },
       label,
       GTK_TYPE_LABEL,
       {5, 5, 200, 20},
       long_text},
      {"button",
       [&] { button.create(0, 120, 30, "Browse ..."); },
       button,
       GTK_TYPE_BUTTON,
       {410, 25, 120, 30},
       "Browse ..."},
      {"checkbox",
       [&] { checkbox.create(0, 525, 20, "Bypass checksum validation (not recommended)"); },
       checkbox,
       GTK_TYPE_CHECK_BUTTON,
       {5, 170, 525, 20},
       "Bypass checksum validation (not recommended)"},
      {"radiobox",
       [&] { radiobox.create(group, 0, 100, 20, "Radio"); },
       radiobox,
       GTK_TYPE_RADIO_BUTTON,
       {5, 200, 100, 20},
       "Radio"},
      {"frame",
       [&] { frame.create(0, 290, 50, "Choice"); },
       frame,
       GTK_TYPE_FRAME,
       {300, 230, 290, 50},
       "Choice"},
      {"editbox 0",
       [&] { single.create(0, 400, 30, "x\ny"); },
       single,
       GTK_TYPE_ENTRY,
       {5, 25, 400, 30},
       "x\ny"},
      {"editbox 38",
       [&] { log.create(38, 580, 60, "one\ntwo"); },
       log,
       GTK_TYPE_SCROLLED_WINDOW,
       {5, 300, 580, 60},
       "one\ntwo"},
  };
  // The order within the loop matters: the handle is null only before create, and the widget is
  // without a parent only until attach.
  for (Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.control.handle(), nullptr);
    row.create();
    GtkWidget *widget = rig::native(row.control);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(G_TYPE_CHECK_INSTANCE_TYPE(widget, row.kind));
    // Visible from create on; no window holds it yet.
    EXPECT_TRUE(row.control.visible());
    EXPECT_EQ(gtk_widget_get_parent(widget), nullptr);
    // The text is read from the view, not from the outer widget, because edit box 38 is a scrolled
    // window around a text view. The single-line entry has to keep the line break of "x\ny" as
    // well.
    EXPECT_EQ(rig::text_of(row.control.p.view), row.text);
    window().attach(row.control, row.place.x, row.place.y);
  }
  // GTK hands out sizes and places from its main loop and not within attach, so the places are
  // compared in a second loop, after one pump for all the controls.
  rig::pump();
  for (Row &row : rows)
    EXPECT_TRUE(rig::placed(rig::native(row.control), window().p.client, row.place)) << row.name;
  // Without an ellipsis a GTK label asks for at least the width of its text, which would push the
  // long label past its 200 pixels.
  EXPECT_EQ(gtk_label_get_ellipsize(GTK_LABEL(rig::native(label))), PANGO_ELLIPSIZE_END);
  label.set_text("another");
  button.set_text("Quit program");
  checkbox.set_text("on");
  frame.set_text("Lists");
  EXPECT_EQ(rig::text_of(rig::native(label)), "another");
  EXPECT_EQ(rig::text_of(rig::native(button)), "Quit program");
  EXPECT_EQ(rig::text_of(rig::native(checkbox)), "on");
  EXPECT_EQ(rig::text_of(rig::native(frame)), "Lists");
}

TEST(GtkControls, EditboxFlagsChooseTheViewItsScrollingAndWhetherItCanBeEdited) {
  struct Row {
    unsigned flags;
    bool entry, editable;
    // The rows with entry set fill these two and wrap only to complete the table; the loop goes on
    // to the next row before it reads them. EXTERNAL shows no scrollbar yet lets the text be
    // larger than the box, while NEVER makes the box follow its content in that direction.
    GtkPolicyType horizontal, vertical;
    GtkWrapMode wrap;
  } rows[] = {
      {0, true, true, GTK_POLICY_NEVER, GTK_POLICY_NEVER, GTK_WRAP_NONE},
      {Editbox::readonly, true, false, GTK_POLICY_NEVER, GTK_POLICY_NEVER, GTK_WRAP_NONE},
      {Editbox::multiline, false, true, GTK_POLICY_EXTERNAL, GTK_POLICY_EXTERNAL, GTK_WRAP_NONE},
      {38, false, false, GTK_POLICY_EXTERNAL, GTK_POLICY_ALWAYS, GTK_WRAP_NONE}, // the log
      {Editbox::multiline | Editbox::hscroll_on | Editbox::vscroll_off, false, true,
       GTK_POLICY_ALWAYS, GTK_POLICY_NEVER, GTK_WRAP_NONE},
      // no horizontal scrolling: the lines break at the edge
      {Editbox::multiline | Editbox::hscroll_off, false, true, GTK_POLICY_NEVER,
       GTK_POLICY_EXTERNAL, GTK_WRAP_WORD_CHAR},
      {Editbox::multiline | Editbox::hscroll_on | Editbox::hscroll_off, false, true,
       GTK_POLICY_ALWAYS, GTK_POLICY_EXTERNAL, GTK_WRAP_NONE}, // "on" wins
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.flags);
    Editbox &box = make<Editbox>();
    box.create(row.flags, 100, 40, nullptr);
    GtkWidget *view = box.p.view;
    EXPECT_EQ(GTK_IS_ENTRY(view), row.entry);
    // An entry is its own outer widget, with no scrolled window around it. The checks after this
    // block cast to a text view and a scrolled window, so an entry must not reach them.
    if (row.entry) {
      EXPECT_EQ(view, rig::native(box));
      EXPECT_EQ(gtk_editable_get_editable(GTK_EDITABLE(view)), row.editable);
      continue;
    }
    EXPECT_EQ(gtk_text_view_get_editable(GTK_TEXT_VIEW(view)), row.editable);
    EXPECT_EQ(gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(view)), row.wrap);
    GtkPolicyType horizontal, vertical;
    gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(rig::native(box)), &horizontal, &vertical);
    EXPECT_EQ(horizontal, row.horizontal);
    EXPECT_EQ(vertical, row.vertical);
  }
}

// The text is cut before the character that would not fit whole.
TEST(GtkControls, EditboxTextIsCutOnlyBetweenCharacters) {
  // The length counts bytes and includes the closing zero. The three characters take 1, 2 and 3
  // bytes: "aж" needs 3 + 1 = 4, so length 3 still gives "a", and the whole text needs 6 + 1 = 7,
  // so length 6 stops after "aж".
  Editbox &box = make<Editbox>();
  box.create(0, 100, 30, "aж変");
  struct Row {
    unsigned length;
    const char *read;
  } rows[] = {{2, "a"}, {3, "a"}, {4, "aж"}, {6, "aж"}, {7, "aж変"}};
  for (const Row &row : rows) {
    char buffer[16];
    box.get_text(buffer, row.length);
    EXPECT_STREQ(buffer, row.read) << row.length;
  }
}

TEST(GtkControls, ClicksAsGtkDeliversThemGoThroughTheRules) {
  Button &button = make<Button>();
  Checkbox &box = make<Checkbox>();
  Radiobox &first = make<Radiobox>(), &second = make<Radiobox>();
  orva::array<Radiobox *> group;
  group.append(&first);
  // Both members are in the group before either is created, so each create call sees the complete
  // group.
  group.append(&second);
  button.create(0, 80, 30, "Press");
  box.create(0, 80, 20, "Check");
  first.create(group, 0, 80, 20, "One");
  second.create(group, 0, 80, 20, "Two");
  rig::Recorder pressed, toggled, chosen;
  gtk_button_clicked(GTK_BUTTON(rig::native(button))); // no handler: nothing
  button.on_press = pressed.slot();
  box.on_press = toggled.slot();
  second.on_press = chosen.slot();

  gtk_button_clicked(GTK_BUTTON(rig::native(button)));
  EXPECT_EQ(pressed.calls, 1);
  EXPECT_EQ(pressed.last.widget, static_cast<Widget *>(&button));
  // GTK flips a check button's active state by itself on a click. The event's param, checked() and
  // the native state must all show the new value, first 1 and then 0; a second flip by the toolkit
  // would make them disagree.
  for (uint32_t state : {1u, 0u}) {
    gtk_button_clicked(GTK_BUTTON(rig::native(box)));
    EXPECT_EQ(toggled.last.param, state);
    EXPECT_EQ(box.checked(), state == 1);
    EXPECT_EQ(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(rig::native(box))), state == 1);
  }
  EXPECT_EQ(toggled.calls, 2);

  auto active = [](Radiobox &radio) {
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(rig::native(radio))) != 0;
  };
  // Nothing has been clicked or checked yet: the group starts with its first member chosen.
  EXPECT_TRUE(active(first));
  for (int click = 0; click < 2; click++) gtk_button_clicked(GTK_BUTTON(rig::native(second)));
  EXPECT_EQ(chosen.calls, 1); // the checked member clicked again: nothing
  EXPECT_TRUE(active(second));
  EXPECT_FALSE(active(first));
  gtk_button_clicked(GTK_BUTTON(rig::native(first)));
  EXPECT_TRUE(active(first));
  EXPECT_FALSE(active(second));
  second.check();
  EXPECT_FALSE(active(first));
  // One call came from the first click on this button and one from check(), so checking by program
  // raises on_press too. Losing the mark, when the other member was clicked, raised nothing.
  EXPECT_EQ(chosen.calls, 2);
}

TEST(GtkControls, EnableShowResizeAndFocusReachTheWidget) {
  Button &button = make<Button>();
  Editbox &log = make<Editbox>();
  button.create(0, 60, 20, "B");
  log.create(38, 200, 60, "");
  window().attach(button, 400, 5);
  window().attach(log, 300, 100);
  button.disable();
  EXPECT_FALSE(button.enabled());
  EXPECT_FALSE(gtk_widget_get_sensitive(rig::native(button)));
  button.enable(true);
  EXPECT_TRUE(gtk_widget_get_sensitive(rig::native(button)));
  // Only the size is given, so the check after the pump expects the place from attach, 400, 5, to
  // be unchanged.
  button.resize(90, 33);
  rig::pump();
  EXPECT_TRUE(rig::placed(rig::native(button), window().p.client, {400, 5, 90, 33}));
  button.hide();
  EXPECT_FALSE(gtk_widget_get_visible(rig::native(button)));
  button.show(true);
  EXPECT_TRUE(button.visible());
  // The button has been enabled and shown again by this point. GTK gives no focus to an
  // insensitive widget, so this step cannot move up between disable and enable.
  button.focus();
  EXPECT_TRUE(rig::focused(rig::native(button)));
  log.focus(); // the text view within the scrolled widget
  EXPECT_TRUE(rig::focused(log.p.view));
}

TEST(GtkControls, ADestroyedControlsWidgetStaysAndItsSignalsFindNothing) {
  // Made with new instead of make, because the test ends the control's life itself.
  Button *button = new Button;
  rig::Recorder pressed;
  button->on_press = pressed.slot();
  button->create(0, 50, 20, "gone");
  GtkWidget *widget = rig::native(*button);
  // The widget and the id are both taken before the delete, since the control cannot be asked for
  // them afterwards.
  uint32_t id = button->p.id;
  delete button;
  EXPECT_TRUE(GTK_IS_BUTTON(widget)); // native widgets go with the process
  EXPECT_EQ(toolkit().p->find_widget(id), nullptr);
  // The native button is still alive and emits its signal as before, but the id no longer leads to
  // a control. The slot went with the control, so the recorder must stay at zero.
  gtk_button_clicked(GTK_BUTTON(widget));
  EXPECT_EQ(pressed.calls, 0);
}

} // namespace
