// libtavo -- the toolkit's portable widget classes. The application declares, configures and
// receives events from these; each owns a platform object (same name prefixed `p`) that holds
// the native handles. No platform header and no native type is visible here.
#pragma once

#include "foundation/orva.h"

#include <cstdint>

namespace libtavo {

// A native window, control or menu handle, opaque outside the platform layer.
struct NativeObject;
typedef NativeObject *NativeHandle;

// The kind of a widget: the value its public constructor stores in Widget::type.
enum class WidgetType : uint32_t {
  Widget,
  Window,
  MenuControl,
  MenuGroup,
  MenuItem,
  MenuCheckItem,
  MenuRadioItem,
  MenuSeparator,
  FormControl,
  Frame,
  Canvas,
  Label,
  Button,
  Checkbox,
  Radiobox,
  Editbox,
  Listbox,
  Combobox,
  Progressbar,
  Slider,
};

enum class EventType : uint32_t {
  Close,     // Window::on_close; the handler's result becomes the close request's result
  MenuEnter, // Window::on_menu_enter
  KeyDown,   // Window::on_key_down, param = key code
  KeyUp,     // Window::on_key_up, param = key code
  Change,    // on_change, param = new selection or position; 0 for an edit box
  Press,     // on_press, param = new check state of check boxes and check items, else 0
  Activate,  // Listbox::on_activate, param = selection
};

struct Widget;

// What a handler receives: the kind of event, its argument and the sender's Widget part.
struct Event {
  EventType type;
  uint32_t param;
  Widget *widget;
};

// An event slot: empty, or a member function bound to an object with orva::bind_member.
typedef orva::function<uintptr_t(Event)> Slot;

struct Window;

// What a handler of files dropped on a window receives: the window, the files' names (UTF-8
// full paths, at least one, in the order the desktop lists them) and the point of the drop in
// the window's client coordinates.
struct Drop {
  Window *window;
  orva::vector<orva::string> names;
  int x;
  int y;
};

// The slot of a drop, bound as an event slot is; the toolkit ignores its result.
typedef orva::function<uintptr_t(const Drop &)> DropSlot;

class pToolkit;
class pWidget;
class pWindow;
class pFormControl;
class pFrame;
class pCanvas;
class pLabel;
class pButton;
class pCheckbox;
class pRadiobox;
class pEditbox;
class pListbox;
class pCombobox;
class pProgressbar;
class pSlider;
class pMenuControl;
class pMenuGroup;
class pMenuItem;
class pMenuCheckItem;
class pMenuRadioItem;
class pMenuSeparator;

// The toolkit's single runtime object, reached through toolkit().
struct Toolkit {
  pToolkit *p;

  Toolkit();
  ~Toolkit();
  Toolkit(const Toolkit &) = delete;
  Toolkit &operator=(const Toolkit &) = delete;

  // Registers the window class and makes the hidden default parent, the font and the brush.
  void init();
  // Releases the brush; call it once the message loop has ended.
  void term();
  // True when a native message waits for this thread.
  bool pending();
  // Dispatches at most one native message; returns pending() afterwards.
  bool run();

  // File dialogs. `owner` may be null. `filename` receives the chosen full path and must hold
  // 260 characters. `path` is the starting directory (null: none). `filter` lists entries
  // "description;pattern,pattern|..." such as "KVT files;*.kvt|All files;*.*".
  // True when a file was chosen; false on cancel or failure. With `folder_button`, the dialog
  // also has a button of that text which chooses the folder the dialog shows: its full path
  // then goes to `filename` as a file's would.
  bool file_open(Window *owner, char *filename, const char *path, const char *filter,
                 const char *folder_button = nullptr);
  bool file_save(Window *owner, char *filename, const char *path, const char *filter,
                 const char *folder_button = nullptr);
  // Folder browser; `path` (260 characters) receives the folder. `extra` is not used.
  bool folder_select(Window *owner, char *path, uintptr_t extra = 0);
  // A modal question over `owner` (null: none), titled `title`, with the answers Yes and No.
  // No is the default, so that a Return pressed in passing answers No. True for Yes.
  bool ask(Window *owner, const char *title, const char *question);

  unsigned screen_width();
  unsigned screen_height();
  // The program's command-line arguments after its own name, in UTF-8 (on Windows read in
  // their wide form, so that names in any script arrive whole).
  void arguments(orva::lstring &arguments);
  // While disabled, toolkit windows refuse screen-saver start and monitor power-off.
  void enable_screensaver();
  void disable_screensaver();
};

// The one runtime object; the first call makes it.
Toolkit &toolkit();

// Every public widget: registered under an identifier for the whole run and referred to by
// address, so it is never copied or moved. It owns its platform object.
struct Widget {
  WidgetType type;
  pWidget &p;

  Widget();
  explicit Widget(pWidget &p);
  ~Widget();
  Widget(const Widget &) = delete;
  Widget &operator=(const Widget &) = delete;

  void show(bool state);
  void hide();
  bool visible();
  NativeHandle handle();
};

struct FormControl;
struct MenuGroup;
struct Button;

struct Window : Widget {
  // Style bit of create: centre the window on the screen whenever it is sized.
  static constexpr unsigned center = 2;
  // Style bit of create: the window has room for its status bar from the start, so that
  // showing or hiding the bar changes neither its size nor its place.
  static constexpr unsigned status_room = 4;

  // The window's status bar along its bottom edge, hidden until shown.
  struct StatusBar {
    pWindow &p;
    void show(bool state);
    void hide();
    bool visible();
    void set_text(const char *text);
  } status;

  // The window's menu bar; attaching the first menu group shows it.
  struct MenuBar {
    pWindow &p;
    void show(bool state);
    void hide();
    bool visible();
  } menu;

  Slot on_close; // without a handler the close box does nothing
  Slot on_menu_enter;
  Slot on_key_down;
  Slot on_key_up;
  DropSlot on_drop; // files dropped on the window; without a handler a drop does nothing
  pWindow &p;

  Window();

  // Makes the native window, hidden, with a client area of exactly width x height.
  void create(unsigned style, unsigned width, unsigned height, const char *title);
  void set_text(const char *title);
  void focus();
  bool focused();
  void minimize();
  // Sets the client size; the frame and the status and menu bars are added around it.
  void resize(unsigned width, unsigned height);
  // Moves the frame's top-left corner to (x, y) of the screen; ignored in full-screen mode.
  void move(int x, int y);
  // The client area that controls may use (without the status bar).
  unsigned width();
  unsigned height();
  void fullscreen();
  void unfullscreen();
  void set_background_color(uint8_t red, uint8_t green, uint8_t blue);
  // 255 is opaque.
  void set_opacity(uint8_t value);
  // width x height pixels 0xAARRGGBB, rows top to bottom.
  void set_icon(unsigned width, unsigned height, const uint32_t *pixels);
  // Places a control at (x, y) of the client area; Tab follows the order of these calls.
  void attach(FormControl &control, int x, int y);
  // Embeds another created window as a frameless panel at (x, y).
  void attach(Window &child, int x, int y);
  // Appends a menu group to the menu bar and shows the bar.
  void attach(MenuGroup &group);
  void move(FormControl &control, int x, int y);
  void move(Window &child, int x, int y);
  // Return presses the focused push button; anywhere else in the window but in a multi-line
  // edit box it presses this button, when it can be used.
  void set_default(Button &button);

private:
  explicit Window(pWindow &p);
};

// Every control that sits in a window's client area.
struct FormControl : Widget {
  pFormControl &p;

  FormControl();
  explicit FormControl(pFormControl &p);

  void resize(unsigned width, unsigned height);
  void enable(bool state);
  void disable();
  bool enabled();
  void focus();
};

// Controls are made by create() as hidden children of the toolkit's default parent and show
// once a window attaches them. A null text is taken as empty. The flags word is read only where
// a class names its flags. Until create, a window's or control's operations do nothing and raise
// nothing, and its queries answer as for an empty, unchecked, enabled control with no selection
// (a window's size is 0).

struct Label : FormControl {
  pLabel &p;

  Label();
  void create(unsigned flags, unsigned width, unsigned height, const char *text);
  void set_text(const char *text);
};

struct Button : FormControl {
  Slot on_press;
  pButton &p;

  Button();
  void create(unsigned flags, unsigned width, unsigned height, const char *text);
  void set_text(const char *text);
};

struct Checkbox : FormControl {
  Slot on_press; // param: the new state, 1 or 0
  pCheckbox &p;

  Checkbox();
  void create(unsigned flags, unsigned width, unsigned height, const char *text);
  void set_text(const char *text);
  bool checked();
  // Raises on_press when the state changes.
  void check(bool state);
  void uncheck();
};

struct Radiobox : FormControl {
  Slot on_press;
  pRadiobox &p;

  Radiobox();
  // Copies `group`, which must list every member by then; its first member starts checked.
  void create(const orva::array<Radiobox *> &group, unsigned flags, unsigned width, unsigned height,
              const char *text);
  void set_text(const char *text);
  bool checked();
  // Checks this member and unchecks the rest; raises on_press when it was not checked.
  void check();
};

// A group box.
struct Frame : FormControl {
  pFrame &p;

  Frame();
  void create(unsigned flags, unsigned width, unsigned height, const char *text);
  void set_text(const char *text);
};

// A text field. Texts cross with bare "\n" line ends.
struct Editbox : FormControl {
  static constexpr unsigned multiline = 2;    // Enter breaks the line; not a tab stop
  static constexpr unsigned readonly = 4;     // the user cannot edit the text
  static constexpr unsigned hscroll_on = 8;   // horizontal scroll bar always present
  static constexpr unsigned hscroll_off = 16; // no horizontal scrolling at all
  static constexpr unsigned vscroll_on = 32;  // vertical scroll bar always present
  static constexpr unsigned vscroll_off = 64; // no vertical scrolling at all

  Slot on_change; // the text changed: typed, pasted, dropped or set with set_text
  pEditbox &p;

  Editbox();
  void create(unsigned flags, unsigned width, unsigned height, const char *text);
  void set_text(const char *text);
  // Copies at most length - 1 characters and a NUL into `buffer`; returns the text's length.
  unsigned get_text(char *buffer, unsigned length);
};

// A single-selection list with columns; fields of a row or header are separated by "\t".
struct Listbox : FormControl {
  static constexpr unsigned header = 2;
  static constexpr unsigned hscroll_on = 4;
  static constexpr unsigned vscroll_on = 16;

  Slot on_change;   // param: the selection
  Slot on_activate; // param: the selection
  pListbox &p;

  Listbox();
  void create(unsigned flags, unsigned width, unsigned height, const char *header,
              const char *text);
  void autosize_columns();
  void set_column_width(unsigned column, unsigned width);
  void add_item(const char *text);
  void set_item(unsigned index, const char *text);
  // -1 when no row is selected.
  int get_selection();
  void set_selection(int index);
  void reset();
};

// A drop-down list.
struct Combobox : FormControl {
  Slot on_change; // param: the new selection
  pCombobox &p;

  Combobox();
  void create(unsigned flags, unsigned width, unsigned height, const char *text);
  void add_item(const char *text);
  void set_selection(int index);
  int get_selection();
  void reset();
};

// A meter from 0 to 100.
struct Progressbar : FormControl {
  pProgressbar &p;

  Progressbar();
  void create(unsigned flags, unsigned width, unsigned height);
  void set_progress(unsigned value);
  unsigned get_progress();
};

struct Slider : FormControl {
  static constexpr unsigned vertical = 2;

  Slot on_change; // param: the new position
  pSlider &p;

  Slider();
  // Positions run from 0 to length - 1.
  void create(unsigned flags, unsigned width, unsigned height, unsigned length);
  void set_position(unsigned position);
  unsigned get_position();
};

// A surface of 32-bit pixels drawn from memory. The program writes the picture into buffer()
// and calls redraw() to have it shown.
struct Canvas : FormControl {
  pCanvas &p;

  Canvas();
  void create(unsigned flags, unsigned width, unsigned height);
  // Resizes the control and gives it a new, black picture of that size.
  void resize(unsigned width, unsigned height);

  // The picture: height() rows of pitch() bytes from the top, each pixel 0x00RRGGBB (blue in
  // the lowest byte, the highest byte unused). It stays valid until the next resize or create.
  // Null, with pitch and size 0, when the memory for it could not be had; the canvas then
  // shows black.
  uint32_t *buffer();
  unsigned pitch();
  unsigned width();
  unsigned height();
  // Shows the picture as it is now in the buffer.
  void redraw();
};

// Every menu entry. The operations act on the menu the entry was attached to, so they have no
// effect before the entry is attached, and none on a group's own entry.
struct MenuControl : Widget {
  pMenuControl &p;

  MenuControl();
  explicit MenuControl(pMenuControl &p);

  void enable(bool state);
  void disable();
  bool enabled();
};

// A drop-down menu, or a submenu when attached to another group.
struct MenuGroup : MenuControl {
  pMenuGroup &p;

  MenuGroup();
  void create(const char *text);
  void attach(MenuControl &item);
};

struct MenuItem : MenuControl {
  Slot on_press;
  pMenuItem &p;

  MenuItem();
  void create(const char *text);
};

struct MenuCheckItem : MenuControl {
  Slot on_press; // param: the new state, 1 or 0
  pMenuCheckItem &p;

  MenuCheckItem();
  void create(const char *text);
  bool checked();
  void check(bool state);
  void uncheck();
};

struct MenuRadioItem : MenuControl {
  Slot on_press;
  pMenuRadioItem &p;

  MenuRadioItem();
  // Copies `group`, which must list every member by then; its first member starts checked.
  void create(const orva::array<MenuRadioItem *> &group, const char *text);
  bool checked();
  void check();
};

struct MenuSeparator : MenuControl {
  pMenuSeparator &p;

  MenuSeparator();
};

} // namespace libtavo
