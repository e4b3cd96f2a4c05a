// drop_test.cpp -- files dropped on a window reach its on_drop slot: their names whole in UTF-8
// and the point in client coordinates; the drop is released whether a handler took it or not.
#include "tests/support/file_drop.h"
#include "tests/toolkit/rig.h"

#include <gtest/gtest.h>

using namespace libtavo;

namespace {

// Keeps what each drop carried.
struct DropRecorder {
  int calls = 0;
  Window *window = nullptr;
  std::vector<std::string> names;
  POINT point{-1, -1};

  uintptr_t handle(const Drop &drop) {
    calls++;
    window = drop.window;
    names.clear();
    for (uint32_t i = 0; i < drop.names.size(); i++) names.push_back(drop.names[i].data);
    point = {drop.x, drop.y};
    return 0;
  }
  DropSlot slot() { return orva::bind_member(&DropRecorder::handle, this); }
};

TEST(WindowDrop, NamesOfAnyScriptAndThePointReachTheHandler) {
  Window window;
  window.create(0, 300, 200, "Drop");
  HWND hwnd = window.p.hwnd;
  EXPECT_TRUE(rig::extended_style(hwnd) & WS_EX_ACCEPTFILES);
  DropRecorder recorder;
  window.on_drop = recorder.slot();
  window.show(true);

  struct Case {
    std::vector<std::string> names;
    POINT point;
  } cases[] = {
      {{"C:\\данные\\файл.bin"}, {7, 11}},
      {{"C:\\原本\\補丁.kvt", "D:\\αλλαγή.KVT", "E:\\𐌰𐌱\\😀.bin", "F:\\plain.txt"}, {299, 0}},
      {{"Z:\\tmp\\name with spaces"}, {0, 199}},
  };
  for (const Case &c : cases) {
    int before = recorder.calls;
    HDROP drop = file_drop::send(hwnd, c.names, c.point);
    EXPECT_EQ(before + 1, recorder.calls) << c.names[0];
    EXPECT_EQ(&window, recorder.window);
    EXPECT_EQ(c.names, recorder.names);
    EXPECT_EQ(c.point.x, recorder.point.x) << c.names[0];
    EXPECT_EQ(c.point.y, recorder.point.y) << c.names[0];
    EXPECT_TRUE(file_drop::released(drop)) << c.names[0];
  }

  // A drop on the frame comes in screen coordinates and is handed on in client coordinates.
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  HDROP drop = file_drop::send(hwnd, {"C:\\frame.bin"}, {origin.x + 20, origin.y - 5}, true);
  EXPECT_EQ(20, recorder.point.x);
  EXPECT_EQ(-5, recorder.point.y);
  EXPECT_TRUE(file_drop::released(drop));
  window.hide();
}

TEST(WindowDrop, WithoutAHandlerOrANameTheDropIsReleasedAndRaisesNothing) {
  Window window;
  window.create(0, 200, 100, "No handler");
  HDROP unheard = file_drop::send(window.p.hwnd, {"C:\\a.bin"}, {5, 5});
  EXPECT_TRUE(file_drop::released(unheard));

  DropRecorder recorder;
  window.on_drop = recorder.slot();
  HDROP empty = file_drop::send(window.p.hwnd, {}, {5, 5});
  EXPECT_EQ(0, recorder.calls);
  EXPECT_TRUE(file_drop::released(empty));

  // A native window of the toolkit's class that no window object owns.
  HDROP unowned = file_drop::send(window.p.twin, {"C:\\b.bin"}, {5, 5});
  EXPECT_EQ(0, recorder.calls);
  EXPECT_TRUE(file_drop::released(unowned));
}

} // namespace
