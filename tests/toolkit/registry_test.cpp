// registry_test.cpp -- identifiers, the registry and the binding of public and platform
// objects: the portable part of every platform class, on every backend.
#include "tests/toolkit/portable.h"
#include "toolkit/platform.h"

#include <gtest/gtest.h>

#include <new>

using namespace libtavo;

namespace {

// Static objects, as in the application: built before main, in this order, and the first of
// them brings the runtime into being.
Window window;
Button button;
MenuItem item;
Widget plain;
MenuGroup group;
Label label;
Checkbox checkbox;

TEST(Identifiers, RunFrom100InConstructionOrderAcrossEveryKind) {
  struct Row {
    Widget &widget;
    uint32_t id;
    WidgetType type;
  } rows[] = {
      {window, 100, WidgetType::Window},     {button, 101, WidgetType::Button},
      {item, 102, WidgetType::MenuItem},     {plain, 103, WidgetType::Widget},
      {group, 104, WidgetType::MenuGroup},   {label, 105, WidgetType::Label},
      {checkbox, 106, WidgetType::Checkbox},
  };
  for (Row &row : rows) {
    EXPECT_EQ(row.id, row.widget.p.id);
    EXPECT_EQ(row.type, row.widget.type);
    EXPECT_EQ(&row.widget, toolkit().p->find_widget(row.id));
    EXPECT_EQ(&row.widget, toolkit().p->widgets[row.id - 100]);
  }
  EXPECT_EQ(107u, pToolkit::next_id);
}

TEST(Identifiers, NeverGivenFindNothing) {
  for (uint32_t id : {0u, 99u, pToolkit::next_id, 0xffffu})
    EXPECT_EQ(nullptr, toolkit().p->find_widget(id)) << id;
}

TEST(Binding, EveryLevelReachesTheOnePlatformObject) {
  EXPECT_EQ(&button.Widget::p, &button.FormControl::p);
  EXPECT_EQ(static_cast<pWidget *>(&button.p), &button.Widget::p);
  EXPECT_EQ(&static_cast<Widget &>(button), &button.p.pWidget::self);
  EXPECT_EQ(&button, &button.p.self);
  EXPECT_EQ(static_cast<pWidget *>(&window.p), &window.Widget::p);
  EXPECT_EQ(&window.p, &window.status.p);
  EXPECT_EQ(&window.p, &window.menu.p);
  EXPECT_EQ(static_cast<pWidget *>(&item.p), &item.MenuControl::p);
}

TEST(Binding, MenuEntriesAndPlainWidgetsHaveNoWindow) {
  for (Widget *widget : {static_cast<Widget *>(&item), &plain, static_cast<Widget *>(&group)}) {
    widget->show(true);
    widget->hide();
    EXPECT_TRUE(widget->visible());
    EXPECT_EQ(nullptr, widget->handle());
  }
}

TEST(Binding, SlotsStartEmpty) {
  EXPECT_FALSE(window.on_close);
  EXPECT_FALSE(window.on_key_down);
  EXPECT_FALSE(button.on_press);
  EXPECT_FALSE(checkbox.on_press);
  EXPECT_FALSE(item.on_press);
}

// A platform object that counts its deletions.
struct CountedPlatform : pWidget {
  static int deleted;
  using pWidget::pWidget;
  ~CountedPlatform() override { deleted++; }
};
int CountedPlatform::deleted = 0;

TEST(Destruction, DeletesThePlatformObjectOnceAndUnregistersTheWidget) {
  alignas(Widget) unsigned char storage[sizeof(Widget)];
  Widget &future = *reinterpret_cast<Widget *>(storage);
  CountedPlatform *platform = new CountedPlatform(future);
  Widget *widget = new (storage) Widget(*platform);
  uint32_t id = platform->id;
  uint32_t registered = toolkit().p->widgets.size();
  EXPECT_EQ(widget, toolkit().p->find_widget(id));
  widget->~Widget();
  EXPECT_EQ(1, CountedPlatform::deleted);
  // Later lookups, by this identifier or by any other, never meet the destroyed widget.
  EXPECT_EQ(registered - 1, toolkit().p->widgets.size());
  EXPECT_EQ(nullptr, toolkit().p->find_widget(id));
  EXPECT_EQ(&checkbox, toolkit().p->find_widget(checkbox.p.id));
}

} // namespace
