// events.h -- what a backend reports when the user acts on a widget. The portable rules here
// turn each report into the widget's events, so that every backend raises them alike.
#pragma once

#include "toolkit/libtavo.h"

namespace libtavo {

// Calls `slot` with an event from `sender` when the slot is bound; returns the handler's
// result, 0 when there is none.
uintptr_t raise(const Slot &slot, EventType type, uint32_t param, Widget &sender);

// The user pressed a button or chose a menu entry: a press for buttons and plain items, a
// toggle for check boxes and check items, a check for radio boxes and radio items. Other
// kinds ignore it.
void report_press(Widget &widget);
// The user may have moved a combo box's selection or a slider's thumb: on_change is raised
// when the value differs from the stored one and a handler is bound, which then stores it.
// A list reports a row that became both focused and selected: on_change with the selection.
// An edit box reports any change of its text, the user's or set_text's: on_change.
void report_change(Widget &widget);
// The user activated a list's row (double click or Enter).
void report_activate(Listbox &list);
// The user asked to close the window. The window stays open; the handler decides what
// happens. The result is 1 without a handler, else 1 when the handler answered nonzero and
// 0 when it answered zero.
uintptr_t report_close(Window &window);
// A key went down or up while the window had the keyboard; `code` is the key's code, 0 for
// a key the toolkit does not name.
void report_key(Window &window, bool down, uint16_t code);
// The user opened the window's menu bar.
void report_menu_enter(Window &window);
// The user dropped files on the window at (x, y) of its client area; `names` are their UTF-8
// full paths in the order the desktop lists them. on_drop receives them, taken from `names`,
// when it is bound and a name came.
void report_drop(Window &window, orva::vector<orva::string> &names, int x, int y);

} // namespace libtavo
