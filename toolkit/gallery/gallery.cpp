// gallery.cpp -- every widget kind of the toolkit in one window with a menu bar, each event
// logged as it arrives. Built from the public header alone, as a program of the toolkit's own.
#include "toolkit/libtavo.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using namespace libtavo;

namespace {

constexpr unsigned client_width = 600;
constexpr unsigned client_height = 380;

// Holds the widgets as members and the handlers as methods. The slots are bound to this object's
// address, so it must stay in place while events can arrive; the single static instance below sees
// to that.
struct Gallery {
  Window window;

  MenuGroup file_menu, recent_menu, view_menu, help_menu;
  MenuItem recent_first, recent_second, quit, about;
  MenuSeparator file_line, view_line;
  MenuCheckItem status_item;
  MenuRadioItem tile_small, tile_medium, tile_large;

  Frame basic_frame, list_frame, value_frame, canvas_frame;
  Label name_label;
  Editbox name_box, log_box;
  Button button;
  Checkbox checkbox;
  Radiobox radio_one, radio_two;
  Listbox list;
  Combobox combo;
  Slider level, shade;
  Progressbar meter;
  Canvas canvas;

  // Set by the close and quit handlers and polled by main's loop, which is what ends the program.
  bool quitting = false;
  // Must never be 0, as draw_canvas divides by it. The initial 16 matches the medium item that
  // build_menus checks.
  unsigned tile = 16; // the canvas pattern's square size in pixels
  std::string log;

  void setup();
  void build_menus();
  void build_controls();
  void bind_handlers();
  void draw_canvas();
  void note(const char *text);

  // Returning 0 makes report_close answer 0; the handler only leaves a mark for main, which then
  // shuts down in its own order.
  uintptr_t on_close(Event) {
    quitting = true;
    return 0;
  }
  uintptr_t on_key_down(Event event) { return note_value("key down, code", event.param); }
  uintptr_t on_quit(Event) {
    quitting = true;
    return 0;
  }
  uintptr_t on_recent(Event event) {
    // One handler serves both items and tells them apart by the sender's address.
    note(event.widget == &recent_first ? "Recent: first.kvt" : "Recent: second.kvt");
    return 0;
  }
  uintptr_t on_about(Event) {
    note("A window of every widget kind of the toolkit.");
    return 0;
  }
  uintptr_t on_status_item(Event event) {
    window.status.show(event.param);
    note(event.param ? "Status bar shown" : "Status bar hidden");
    return 0;
  }
  uintptr_t on_tile(Event event) {
    tile = event.widget == &tile_small ? 8 : event.widget == &tile_medium ? 16 : 32;
    draw_canvas();
    return note_value("Canvas squares of", tile);
  }
  uintptr_t on_button(Event) {
    char name[64];
    // The buffer's size bounds the copy, so a longer name is cut. Tabs separate the row's columns:
    // "patch.kvt" becomes "patch.kvt", "0", "new".
    name_box.get_text(name, sizeof name);
    list.add_item((std::string(*name ? name : "unnamed") + "\t0\tnew").c_str());
    note("Button: a row added to the list");
    return 0;
  }
  uintptr_t on_checkbox(Event event) { return note_value("Check box:", event.param); }
  uintptr_t on_radio(Event event) {
    note(event.widget == &radio_one ? "Radio box: one" : "Radio box: two");
    return 0;
  }
  uintptr_t on_list_change(Event event) { return note_value("List row selected:", event.param); }
  uintptr_t on_list_activate(Event event) { return note_value("List row activated:", event.param); }
  uintptr_t on_combo(Event event) { return note_value("Combo box entry:", event.param); }
  uintptr_t on_level(Event event) {
    // The slider's position goes to the meter unscaled, which is why build_controls starts both at
    // 60.
    meter.set_progress(event.param);
    return note_value("Level:", event.param);
  }
  uintptr_t on_shade(Event event) {
    draw_canvas();
    return note_value("Shade:", event.param);
  }

  // Always returns 0, so that handlers can log and return in one statement. snprintf cuts a line
  // that would exceed 95 characters.
  uintptr_t note_value(const char *what, unsigned value) {
    char line[96];
    snprintf(line, sizeof line, "%s %u", what, value);
    note(line);
    return 0;
  }
};

Gallery gallery;

// The order matters: note() writes to the status bar and the log box, so both must exist by then.
// Handlers are bound after the controls have their starting values, so setting those does not fill
// the log.
void Gallery::setup() {
  window.create(Window::center, client_width, client_height, "Veltro toolkit gallery");
  build_menus();
  build_controls();
  bind_handlers();
  window.status.show(true);
  note("Events show here, the latest first.");
}

void Gallery::build_menus() {
  recent_menu.create("&Recent");
  recent_first.create("first.kvt");
  recent_second.create("second.kvt");
  recent_menu.attach(recent_first);
  recent_menu.attach(recent_second);
  file_menu.create("&File");
  quit.create("&Quit");
  file_menu.attach(recent_menu);
  file_menu.attach(file_line);
  file_menu.attach(quit);

  view_menu.create("&View");
  status_item.create("&Status bar");
  // Each radio item is given the whole group at creation, so the list must be complete before the
  // first create call.
  orva::array<MenuRadioItem *> tiles;
  tiles.append(&tile_small);
  tiles.append(&tile_medium);
  tiles.append(&tile_large);
  tile_small.create(tiles, "S&mall squares");
  tile_medium.create(tiles, "M&edium squares");
  tile_large.create(tiles, "&Large squares");
  view_menu.attach(status_item);
  view_menu.attach(view_line);
  view_menu.attach(tile_small);
  view_menu.attach(tile_medium);
  view_menu.attach(tile_large);

  help_menu.create("&Help");
  about.create("&About");
  help_menu.attach(about);

  window.attach(file_menu);
  window.attach(view_menu);
  window.attach(help_menu);
  status_item.check(true); // before its handler is bound: the bar is shown by setup
  tile_medium.check();
}

void Gallery::build_controls() {
  basic_frame.create(0, 284, 204, "Basic controls");
  name_label.create(0, 50, 18, "Name:");
  name_box.create(0, 200, 22, "patch.kvt");
  button.create(0, 120, 26, "Add to the list");
  checkbox.create(0, 120, 22, "Check box");
  orva::array<Radiobox *> radios;
  radios.append(&radio_one);
  radios.append(&radio_two);
  radio_one.create(radios, 0, 120, 22, "Radio one");
  radio_two.create(radios, 0, 120, 22, "Radio two");
  log_box.create(Editbox::multiline | Editbox::readonly | Editbox::vscroll_on, 260, 70, nullptr);

  list_frame.create(0, 292, 204, "Lists");
  list.create(Listbox::header | Listbox::vscroll_on, 268, 118, "File\tSize\tState",
              "original.bin\t4096\tread\nmodified.bin\t4100\tread\nchanges.kvt\t61\twritten");
  combo.create(0, 268, 24, nullptr);
  for (const char *entry : {"Create a patch", "Apply to a new file", "Apply in place"})
    combo.add_item(entry);

  value_frame.create(0, 284, 160, "Values");
  level.create(0, 214, 30, 101);
  meter.create(0, 214, 18);
  shade.create(Slider::vertical, 30, 126, 256);

  canvas_frame.create(0, 292, 160, "Canvas");
  canvas.create(0, 268, 126);

  // The positions are relative to the window's client area, not to the frames: a frame is only
  // drawn around its controls and does not contain them. Moving a frame therefore means moving its
  // controls as well.
  window.attach(name_label, 20, 30);
  window.attach(name_box, 76, 26);
  window.attach(button, 20, 58);
  window.attach(checkbox, 156, 60);
  window.attach(radio_one, 20, 90);
  window.attach(radio_two, 156, 90);
  window.attach(log_box, 20, 124);
  window.attach(list, 312, 24);
  window.attach(combo, 312, 150);
  window.attach(level, 20, 236);
  window.attach(meter, 20, 276);
  window.attach(shade, 244, 232);
  window.attach(canvas, 312, 236);
  // The frames last: below the controls they surround, which they must not paint over.
  window.attach(basic_frame, 8, 4);
  window.attach(list_frame, 300, 4);
  window.attach(value_frame, 8, 214);
  window.attach(canvas_frame, 300, 214);

  // No handler is bound yet, so what on_level and on_shade would do is done by hand: the meter is
  // set to the level's 60 and the canvas is drawn once, after the shade has its value.
  checkbox.check(true);
  list.set_selection(1);
  level.set_position(60);
  meter.set_progress(60);
  shade.set_position(96);
  draw_canvas();
}

void Gallery::bind_handlers() {
  using orva::bind_member;
  window.on_close = bind_member(&Gallery::on_close, this);
  window.on_key_down = bind_member(&Gallery::on_key_down, this);
  quit.on_press = bind_member(&Gallery::on_quit, this);
  recent_first.on_press = bind_member(&Gallery::on_recent, this);
  recent_second.on_press = bind_member(&Gallery::on_recent, this);
  about.on_press = bind_member(&Gallery::on_about, this);
  status_item.on_press = bind_member(&Gallery::on_status_item, this);
  for (MenuRadioItem *item : {&tile_small, &tile_medium, &tile_large})
    item->on_press = bind_member(&Gallery::on_tile, this);
  button.on_press = bind_member(&Gallery::on_button, this);
  checkbox.on_press = bind_member(&Gallery::on_checkbox, this);
  radio_one.on_press = bind_member(&Gallery::on_radio, this);
  radio_two.on_press = bind_member(&Gallery::on_radio, this);
  list.on_change = bind_member(&Gallery::on_list_change, this);
  list.on_activate = bind_member(&Gallery::on_list_activate, this);
  combo.on_change = bind_member(&Gallery::on_combo, this);
  level.on_change = bind_member(&Gallery::on_level, this);
  shade.on_change = bind_member(&Gallery::on_shade, this);
}

// A checkerboard over a red-to-green gradient whose blue comes from the shade slider.
void Gallery::draw_canvas() {
  uint32_t *pixels = canvas.buffer();
  if (!pixels) return;
  unsigned width = canvas.width(), height = canvas.height();
  // The limit to 255 keeps the unsigned subtraction from wrapping round. The starting shade of 96
  // gives a blue of 159.
  unsigned blue = 255 - orva::min(shade.get_position(), 255u);
  for (unsigned y = 0; y < height; y++) {
    // The pitch is in bytes and a pixel takes four, so the division gives the row's length in
    // pixels. It may differ from the width, so rows must be stepped by it.
    uint32_t *row = pixels + y * (canvas.pitch() / 4);
    for (unsigned x = 0; x < width; x++) {
      unsigned red = x * 255 / width, green = y * 255 / height;
      // Squares whose column and row numbers add up to an odd number are dark. With 16-pixel
      // squares, x = 20, y = 5 gives 1 + 0, dark; x = 20, y = 20 gives 1 + 1, light.
      bool dark = ((x / tile) + (y / tile)) % 2;
      if (dark) red /= 2, green /= 2;
      // Blue is halved here and not above, because the one value serves every pixel of the
      // picture.
      row[x] = red << 16 | green << 8 | (dark ? blue / 2 : blue);
    }
  }
  canvas.redraw();
}

// The latest events in the log box, the last one in the status bar.
void Gallery::note(const char *text) {
  window.status.set_text(text);
  // The new line goes in front, and a line break follows it only if older text does, so the log
  // never ends in an empty line.
  log = text + std::string(log.empty() ? "" : "\n") + log;
  size_t end = 0;
  for (int lines = 1; (end = log.find('\n', end)) != std::string::npos; lines++, end++) {
    // At the eighth line break the text is cut, break included, which leaves the eight latest
    // lines. The end++ of the loop steps past each break; without it find would return the same
    // one again.
    if (lines == 8) {
      log.resize(end);
      break;
    }
  }
  log_box.set_text(log.c_str());
}

} // namespace

// init comes before any native widget is created and term after the last event. The loop handles
// all that is pending, then sleeps 20 ms so that an idle window does not keep a processor busy;
// quitting is looked at only once the queue is empty.
int main() {
  toolkit().init();
  gallery.setup();
  gallery.window.show(true);
  while (!gallery.quitting) {
    while (toolkit().pending()) toolkit().run();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  toolkit().term();
  return 0;
}
