// pwindow.h -- the GTK part of a top-level window: a window holding, top to bottom, its menu bar,
// the client area (a layout of exactly the size asked for, where controls sit at fixed places) and
// its status bar.
#pragma once

#include "toolkit/gtk/pwidget.h"

namespace libtavo {

struct pWindowNative {
  GtkWidget *window = nullptr;
  GtkWidget *layout = nullptr;          // the vertical box of menu bar, client area and status bar
  GtkWidget *menubar = nullptr;         // hidden until the first group is attached
  GtkWidget *client = nullptr;          // where controls sit at fixed positions
  GtkWidget *statusbar = nullptr;       // hidden until shown
  GtkCssProvider *background = nullptr; // null: the theme's background
  orva::array<GtkWidget *> tab_order;   // the attached controls, in the order of attach
  bool menu_open = false; // a menu of the bar is open: the menu loop has been reported
};

} // namespace libtavo

#include "toolkit/contract/pwindow.h"
