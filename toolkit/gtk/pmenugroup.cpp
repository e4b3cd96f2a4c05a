// pmenugroup.cpp -- a drop-down menu or submenu: a GtkMenu whose items are the entries attached.
#include "toolkit/gtk/pmenugroup.h"

namespace libtavo {

namespace {

void on_activate(GtkMenuItem *, gpointer data) {
  if (Widget *widget = widget_of(data)) report_press(*widget);
}

// GTK turns a chosen check item's mark itself; it is put back, and check() then decides.
void on_check_activate(GtkCheckMenuItem *item, gpointer data) {
  Widget *widget = widget_of(data);
  if (!widget) return;
  {
    // Setting the mark emits "activate" again, which would re-enter this handler without the
    // guard. The block ends the guard before the press is reported.
    Quiet quiet(item, widget->p);
    gtk_check_menu_item_set_active(item, !gtk_check_menu_item_get_active(item));
  }
  report_press(*widget);
}

} // namespace

void pMenuGroup::create() {
  menu = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
}

void pMenuGroup::attach(MenuControl &entry) {
  orva::string caption = mnemonic_of(entry.p.caption());
  GtkWidget *native = nullptr;
  GCallback chosen = G_CALLBACK(on_activate);
  switch (entry.type) {
  case WidgetType::MenuGroup:
    native = gtk_menu_item_new_with_mnemonic(caption);
    // The submenu's own create has to run before this, since its `menu` is null until then.
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(native), static_cast<MenuGroup &>(entry).p.menu);
    chosen = nullptr;
    break;
  case WidgetType::MenuItem: native = gtk_menu_item_new_with_mnemonic(caption); break;
  case WidgetType::MenuCheckItem:
  case WidgetType::MenuRadioItem:
    native = gtk_check_menu_item_new_with_mnemonic(caption);
    // This changes only the look; the item joins no GTK radio group, so GTK clears no other mark
    // when it is chosen.
    gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(native),
                                          entry.type == WidgetType::MenuRadioItem);
    chosen = G_CALLBACK(on_check_activate);
    break;
  case WidgetType::MenuSeparator:
    native = gtk_separator_menu_item_new();
    chosen = nullptr;
    break;
  default: return;
  }
  // The data is made from the entry, not from this group, so the handler reports the entry that
  // was chosen.
  if (chosen) g_signal_connect(native, "activate", chosen, signal_data(entry.p));
  gtk_widget_show(native);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), native);
  // No reference is taken here: the menu holds the item. enable and set_checked act on `item`, so
  // the entry must be attached first.
  entry.p.item = native;
}

} // namespace libtavo
