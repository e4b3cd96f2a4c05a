// core.cpp -- the runtime object, the widget base classes and the window: the public side,
// which hands every operation to the platform object.
#include "toolkit/libtavo.h"
#include "toolkit/platform.h"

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
  return p->run();
}
bool Toolkit::file_open(Window *owner, char *filename, const char *path, const char *filter) {
  return p->file_open(owner, filename, path, filter);
}
bool Toolkit::file_save(Window *owner, char *filename, const char *path, const char *filter) {
  return p->file_save(owner, filename, path, filter);
}
bool Toolkit::folder_select(Window *owner, char *path, uintptr_t extra) {
  return p->folder_select(owner, path, extra);
}
unsigned Toolkit::screen_width() {
  return p->screen_width();
}
unsigned Toolkit::screen_height() {
  return p->screen_height();
}
void Toolkit::enable_screensaver() {
  p->enable_screensaver();
}
void Toolkit::disable_screensaver() {
  p->disable_screensaver();
}

Widget::Widget() : Widget(*new pWidget(*this)) {}
Widget::Widget(pWidget &p) : type(WidgetType::Widget), p(p) {}
// The platform object's destruction unregisters the widget; its native window stays until the
// process ends.
Widget::~Widget() {
  delete &p;
}

void Widget::show(bool state) {
  p.show(state);
}
void Widget::hide() {
  p.hide();
}
bool Widget::visible() {
  return p.visible();
}
NativeHandle Widget::handle() {
  return reinterpret_cast<NativeHandle>(p.handle());
}

Window::Window() : Window(*new pWindow(*this)) {}
Window::Window(pWindow &p) : Widget(p), status{p}, menu{p}, p(p) {
  type = WidgetType::Window;
}

void Window::create(unsigned style, unsigned width, unsigned height, const char *title) {
  p.create(style, width, height, title);
}
void Window::set_text(const char *title) {
  p.set_text(title);
}
void Window::focus() {
  p.focus();
}
bool Window::focused() {
  return p.focused();
}
void Window::minimize() {
  p.minimize();
}
void Window::resize(unsigned width, unsigned height) {
  p.resize(width, height);
}
void Window::move(int x, int y) {
  p.move(x, y);
}
unsigned Window::width() {
  return p.client_width();
}
unsigned Window::height() {
  return p.client_height();
}
void Window::fullscreen() {
  p.fullscreen();
}
void Window::unfullscreen() {
  p.unfullscreen();
}
void Window::set_background_color(uint8_t red, uint8_t green, uint8_t blue) {
  p.set_background_color(red, green, blue);
}
void Window::set_opacity(uint8_t value) {
  p.set_opacity(value);
}
void Window::set_icon(unsigned width, unsigned height, const uint32_t *pixels) {
  p.set_icon(width, height, pixels);
}
void Window::attach(FormControl &control, int x, int y) {
  p.attach(control, x, y);
}
void Window::attach(Window &child, int x, int y) {
  p.attach(child, x, y);
}
void Window::attach(MenuGroup &group) {
  p.attach(group);
}
void Window::move(FormControl &control, int x, int y) {
  p.move(control, x, y);
}
void Window::move(Window &child, int x, int y) {
  p.move(child, x, y);
}

void Window::StatusBar::show(bool state) {
  p.status.show(state);
}
void Window::StatusBar::hide() {
  p.status.hide();
}
bool Window::StatusBar::visible() {
  return p.status.visible();
}
void Window::StatusBar::set_text(const char *text) {
  p.status.set_text(text);
}

void Window::MenuBar::show(bool state) {
  p.menu.show(state);
}
void Window::MenuBar::hide() {
  p.menu.hide();
}
bool Window::MenuBar::visible() {
  return p.menu.visible();
}

FormControl::FormControl() : FormControl(*new pFormControl(*this)) {}
FormControl::FormControl(pFormControl &p) : Widget(p), p(p) {
  type = WidgetType::FormControl;
}

void FormControl::resize(unsigned width, unsigned height) {
  p.resize(width, height);
}
void FormControl::enable(bool state) {
  p.enable(state);
}
void FormControl::disable() {
  p.disable();
}
bool FormControl::enabled() {
  return p.enabled();
}
void FormControl::focus() {
  p.focus();
}

} // namespace libtavo
