// core.cpp -- the runtime object, the widget base classes and the window: the public side and
// the portable rules (the registry and the identifiers, turning what a backend reports into
// events), which hand every native operation to the platform object.
#include "toolkit/libtavo.h"
#include "toolkit/platform.h"

#include <cstring>
#include <utility>

namespace libtavo {

Toolkit::Toolkit() : p(new pToolkit(*this)) {}
Toolkit::~Toolkit() {
  delete p;
}

// A function-local static: the first widget's construction makes it, during static
// construction, so it outlives every static widget.
Toolkit &toolkit() {
  static Toolkit instance;
  return instance;
}

void Toolkit::init() {
  p->init();
}
void Toolkit::term() {
  p->term();
}
bool Toolkit::pending() {
  return p->pending();
}
bool Toolkit::run() {
  p->run();
  return p->pending();
}
bool Toolkit::file_open(Window *owner, char *filename, const char *path, const char *filter,
                        const char *folder_button) {
  return p->file_open(owner, filename, path ? path : "", filter, folder_button);
}
bool Toolkit::file_save(Window *owner, char *filename, const char *path, const char *filter,
                        const char *folder_button) {
  return p->file_save(owner, filename, path ? path : "", filter, folder_button);
}
bool Toolkit::folder_select(Window *owner, char *path, uintptr_t) {
  return p->folder_select(owner, path);
}
bool Toolkit::ask(Window *owner, const char *title, const char *question) {
  return p->ask(owner, title ? title : "", question ? question : "");
}
unsigned Toolkit::screen_width() {
  return p->screen_width();
}
unsigned Toolkit::screen_height() {
  return p->screen_height();
}
void Toolkit::arguments(orva::lstring &arguments) {
  arguments.reset();
  p->arguments(arguments);
}
void Toolkit::enable_screensaver() {
  p->screensaver_enabled = true;
  p->apply_screensaver();
}
void Toolkit::disable_screensaver() {
  p->screensaver_enabled = false;
  p->apply_screensaver();
}

// Each new widget takes the next number, starting at 100. Destroying a widget does not give its
// number back, so a late native event that carries an old id finds no widget instead of a newer
// one.
uint32_t pToolkit::next_id = 100;

pToolkit::pToolkit(Toolkit &owner) : self(owner) {}

// A linear search through the registry. It yields null for an id that no registered widget has, so
// callers must check the result.
Widget *pToolkit::find_widget(uint32_t id) {
  for (uint32_t i = 0; i < widgets.size(); i++)
    if (widgets[i]->p.id == id) return widgets[i];
  return nullptr;
}

pWidget::pWidget(Widget &owner) : self(owner), id(pToolkit::next_id++) {
  orva::array<Widget *> &widgets = toolkit().p->widgets;
  widgets[widgets.size()] = &self;
}

pWidget::~pWidget() {
  orva::array<Widget *> &widgets = toolkit().p->widgets;
  uint32_t count = widgets.size();
  for (uint32_t i = 0; i < count; i++) {
    if (widgets[i] != &self) continue;
    // Closes the gap and keeps the others in order. With 5 widgets and i = 1, the 3 pointers
    // behind it move down one place and the count becomes 4; for the last widget nothing is moved.
    // The ranges overlap, hence memmove and not memcpy.
    memmove(&widgets[i], &widgets[i] + 1, (count - i - 1) * sizeof(Widget *));
    widgets.resize(count - 1);
    break;
  }
}

void pWidget::show(bool) {}
void pWidget::hide() {
  show(false);
}
bool pWidget::visible() {
  return true;
}
NativeHandle pWidget::handle() {
  return nullptr;
}
bool pWidget::created() {
  return handle() != nullptr;
}

// Yields 0 both when no handler is bound and when the handler returned 0. A caller that has to
// tell the two apart must test the slot itself, as report_close does.
uintptr_t raise(const Slot &slot, EventType type, uint32_t param, Widget &sender) {
  if (!slot) return 0;
  return slot(Event{type, param, &sender});
}

// The type field picks the static_cast, so it must name the widget's real class. Plain menu items
// and buttons raise on_press here; the check and radio kinds only have their mark changed through
// check().
void report_press(Widget &widget) {
  switch (widget.type) {
  case WidgetType::MenuItem: {
    MenuItem &item = static_cast<MenuItem &>(widget);
    raise(item.on_press, EventType::Press, 0, item);
    break;
  }
  case WidgetType::MenuCheckItem: {
    MenuCheckItem &item = static_cast<MenuCheckItem &>(widget);
    // Flips the mark as it stands now. A backend whose native widget has already toggled itself
    // must undo that before reporting, or the two flips cancel out; the GTK check box does so in
    // its click handler.
    item.check(!item.checked());
    break;
  }
  case WidgetType::MenuRadioItem: static_cast<MenuRadioItem &>(widget).check(); break;
  case WidgetType::Button: {
    Button &button = static_cast<Button &>(widget);
    raise(button.on_press, EventType::Press, 0, button);
    break;
  }
  case WidgetType::Checkbox: {
    Checkbox &box = static_cast<Checkbox &>(widget);
    box.check(!box.checked());
    break;
  }
  case WidgetType::Radiobox: static_cast<Radiobox &>(widget).check(); break;
  default: break;
  }
}

namespace {

// Raises `slot` when `value` differs from `stored` and a handler is bound, which then stores
// it: a change made while no handler is bound is reported, against the old value, once there
// is one.
template <typename Value>
void raise_if_changed(const Slot &slot, Value value, Value &stored, Widget &sender) {
  if (value == stored || !slot) return;
  // Stored before the handler runs, so a report made from within the handler finds the values
  // equal and stops there. With 2 stored and 5 reported, the handler gets 5 once, and a second
  // report of 5 raises nothing.
  stored = value;
  raise(slot, EventType::Change, uint32_t(value), sender);
}

} // namespace

void report_change(Widget &widget) {
  switch (widget.type) {
  case WidgetType::Combobox: {
    Combobox &combo = static_cast<Combobox &>(widget);
    raise_if_changed(combo.on_change, combo.get_selection(), combo.p.selection, combo);
    break;
  }
  case WidgetType::Slider: {
    Slider &slider = static_cast<Slider &>(widget);
    raise_if_changed(slider.on_change, slider.get_position(), slider.p.position, slider);
    break;
  }
  case WidgetType::Listbox: {
    Listbox &list = static_cast<Listbox &>(widget);
    raise(list.on_change, EventType::Change, list.get_selection(), list);
    break;
  }
  case WidgetType::Editbox: {
    Editbox &edit = static_cast<Editbox &>(widget);
    raise(edit.on_change, EventType::Change, 0, edit);
    break;
  }
  default: break;
  }
}

void report_activate(Listbox &list) {
  raise(list.on_activate, EventType::Activate, list.get_selection(), list);
}

// Without a handler the answer is 1, where raise alone would give 0. With one, any nonzero result
// is brought down to 1 and zero stays 0.
uintptr_t report_close(Window &window) {
  if (!window.on_close) return 1;
  return raise(window.on_close, EventType::Close, 0, window) ? 1 : 0;
}

void report_key(Window &window, bool down, uint16_t code) {
  raise(down ? window.on_key_down : window.on_key_up, down ? EventType::KeyDown : EventType::KeyUp,
        code, window);
}

void report_menu_enter(Window &window) {
  raise(window.on_menu_enter, EventType::MenuEnter, 0, window);
}

void report_drop(Window &window, orva::vector<orva::string> &names, int x, int y) {
  if (!window.on_drop || !names.size()) return;
  // The names are moved, not copied, so the caller must not count on its vector's contents after a
  // drop was delivered. When the function returns early the vector is untouched.
  Drop drop{&window, std::move(names), x, y};
  window.on_drop(drop);
}

Widget::Widget() : Widget(*new pWidget(*this)) {}
Widget::Widget(pWidget &platform) : type(WidgetType::Widget), p(platform) {}
// The platform object's destruction unregisters the widget; its native window stays until the
// process ends.
Widget::~Widget() {
  delete &p;
}

namespace {

// Windows and controls have a native object once created; plain widgets and menu entries never
// have one, and count as visible.
bool has_native(WidgetType type) {
  return type == WidgetType::Window || type >= WidgetType::FormControl;
}

} // namespace

void Widget::show(bool state) {
  if (p.created()) p.show(state);
}
void Widget::hide() {
  show(false);
}
bool Widget::visible() {
  return p.created() ? p.visible() : !has_native(type);
}
NativeHandle Widget::handle() {
  return p.handle();
}

pWindow::pWindow(Window &owner) : pWidget(owner), self(owner) {}
pWindow::~pWindow() {}

ScreenPlace pWindow::place_on_screen(unsigned outer_width, unsigned outer_height) {
  unsigned screen_width = toolkit().screen_width(), screen_height = toolkit().screen_height();
  ScreenPlace place{0, 0, orva::min(outer_width, screen_width),
                    orva::min(outer_height, screen_height)};
  place.x = (screen_width - place.width) / 2;
  place.y = (screen_height - place.height) / 2;
  return place;
}

Window::Window() : Window(*new pWindow(*this)) {}
Window::Window(pWindow &platform)
    : Widget(platform), status{platform}, menu{platform}, p(platform) {
  type = WidgetType::Window;
}

void Window::create(unsigned style, unsigned width, unsigned height, const char *title) {
  p.is_centered = style & center;
  p.keeps_status_room = style & status_room;
  p.width = width;
  p.height = height;
  p.create(title ? title : "");
  if (!p.created()) return;
  p.accept_drops();
  if (p.default_button && p.default_button->p.created()) p.apply_default();
}
void Window::set_text(const char *title) {
  if (p.created()) p.set_text(title ? title : "");
}
void Window::focus() {
  if (!p.created()) return;
  if (!p.visible()) p.show(true);
  p.focus();
}
bool Window::focused() {
  return p.created() && p.focused();
}
void Window::minimize() {
  if (p.created()) p.minimize();
}
// In full-screen mode the window covers the screen and keeps the size asked for before. Before
// create the size is only recorded: create applies it.
void Window::resize(unsigned width, unsigned height) {
  if (!p.is_fullscreen) {
    p.width = width;
    p.height = height;
  }
  if (p.created()) p.resize();
}
void Window::move(int x, int y) {
  if (p.created() && !p.is_fullscreen) p.move(x, y);
}
unsigned Window::width() {
  return p.created() ? p.client_width() : 0;
}
unsigned Window::height() {
  return p.created() ? p.client_height() : 0;
}
void Window::fullscreen() {
  if (p.is_fullscreen) return;
  p.is_fullscreen = true;
  if (p.created()) p.apply_fullscreen();
}
void Window::unfullscreen() {
  if (!p.is_fullscreen) return;
  p.is_fullscreen = false;
  if (p.created()) p.apply_fullscreen();
}
void Window::set_background_color(uint8_t red, uint8_t green, uint8_t blue) {
  if (p.created()) p.set_background_color(red, green, blue);
}
// A value set before create is only recorded; create does not apply it.
void Window::set_opacity(uint8_t value) {
  p.opacity = value;
  if (p.created()) p.apply_opacity();
}
void Window::set_icon(unsigned width, unsigned height, const uint32_t *pixels) {
  if (p.created()) p.set_icon(width, height, pixels);
}
void Window::attach(FormControl &control, int x, int y) {
  if (p.created() && control.p.created()) p.attach(control, x, y);
}
void Window::attach(Window &child, int x, int y) {
  if (p.created() && child.p.created()) p.attach(child, x, y);
}
void Window::attach(MenuGroup &group) {
  if (p.created() && group.p.created) p.attach(group);
}
void Window::move(FormControl &control, int x, int y) {
  if (p.created() && control.p.created()) p.move(control, x, y);
}
void Window::move(Window &child, int x, int y) {
  if (p.created() && child.p.created()) p.move(child, x, y);
}
// Recorded at once; applied once both the window and the button are created.
void Window::set_default(Button &button) {
  p.default_button = &button;
  if (p.created() && button.p.created()) p.apply_default();
}

// The bars keep the client area's size: the window is sized anew around them, unless it
// already has the status bar's room.
void Window::StatusBar::show(bool state) {
  if (!p.created()) return;
  p.show_status(state);
  if (!p.keeps_status_room) p.resize();
}
void Window::StatusBar::hide() {
  show(false);
}
bool Window::StatusBar::visible() {
  return p.created() && p.status_visible();
}
void Window::StatusBar::set_text(const char *text) {
  if (p.created()) p.set_status_text(text ? text : "");
}

void Window::MenuBar::show(bool state) {
  if (!p.created()) return;
  p.show_menu(state);
  p.resize();
}
void Window::MenuBar::hide() {
  show(false);
}
bool Window::MenuBar::visible() {
  return p.created() && p.menu_visible();
}

pFormControl::pFormControl(FormControl &owner) : pWidget(owner), self(owner) {}
pFormControl::~pFormControl() {}

FormControl::FormControl() : FormControl(*new pFormControl(*this)) {}
FormControl::FormControl(pFormControl &platform) : Widget(platform), p(platform) {
  type = WidgetType::FormControl;
}

void FormControl::resize(unsigned width, unsigned height) {
  if (p.created()) p.resize(width, height);
}
void FormControl::enable(bool state) {
  if (p.created()) p.enable(state);
}
void FormControl::disable() {
  enable(false);
}
// A control that is not there yet is not greyed out.
bool FormControl::enabled() {
  return !p.created() || p.enabled();
}
void FormControl::focus() {
  if (p.created()) p.focus();
}

} // namespace libtavo
