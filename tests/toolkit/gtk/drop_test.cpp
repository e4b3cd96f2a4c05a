// drop_test.cpp -- files dragged with the mouse from another X client onto a window reach its
// on_drop slot wherever they fall, on the client area or on any control, edit boxes included:
// their names whole in UTF-8 and the point in client coordinates. A text dragged onto an edit
// box is still the edit box's.
#include "tests/toolkit/gtk/rig.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <vector>

using namespace libtavo;
using rig::make;

namespace {

struct DropRecorder {
  int calls = 0;
  std::vector<std::string> names;
  int x = -1, y = -1;

  uintptr_t handle(const Drop &drop) {
    calls++;
    names.clear();
    for (uint32_t i = 0; i < drop.names.size(); i++) names.push_back(drop.names[i].data);
    x = drop.x;
    y = drop.y;
    return 0;
  }
  DropSlot slot() { return orva::bind_member(&DropRecorder::handle, this); }
};

// Drags what the drag source offers for `offer` (files, or --text and a text) to (x, y) of the
// window's client area, the toolkit pumping meanwhile; the exit status of the drag, 0 when the
// drop was taken.
int drag(Window &window, int x, int y, const std::vector<std::string> &offer) {
  int top_x = 0, top_y = 0, origin_x = 0, origin_y = 0;
  gtk_widget_translate_coordinates(window.p.client, window.p.window, x, y, &top_x, &top_y);
  gdk_window_get_origin(gtk_widget_get_window(window.p.window), &origin_x, &origin_y);
  std::vector<std::string> command = {"bash", KVT_SOURCE_DIR "/tests/support/drag-files.sh",
                                      KVT_DRAG_SOURCE, std::to_string(origin_x + top_x),
                                      std::to_string(origin_y + top_y)};
  command.insert(command.end(), offer.begin(), offer.end());
  std::vector<char *> argv;
  for (std::string &argument : command) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  GPid pid = 0;
  if (!g_spawn_async(nullptr, argv.data(), nullptr,
                     GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                     &pid, nullptr))
    return -1;
  int status = 0;
  if (!rig::wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30)) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GtkDrop, FilesDraggedOntoTheClientAreaOrAnyControlReachTheWindow) {
  Window &window = make<Window>();
  window.create(0, 420, 260, "Drop target");
  Editbox &entry = make<Editbox>(), &lines = make<Editbox>();
  Listbox &list = make<Listbox>();
  Button &button = make<Button>();
  entry.create(0, 200, 30, "old");
  lines.create(Editbox::multiline, 200, 80, "old\nlines");
  list.create(Listbox::header, 180, 120, "Name", "a\nb");
  button.create(0, 100, 30, "Browse ...");
  window.attach(entry, 10, 10);
  window.attach(lines, 10, 50);
  window.attach(list, 230, 10);
  window.attach(button, 10, 140);
  DropRecorder recorder;
  window.on_drop = recorder.slot();
  ASSERT_TRUE(rig::show_and_wait(window));

  // Spaces and the characters that a file address escapes, in several scripts.
  const std::string scripts = "/tmp/данные 補丁/αλλαγή 😀 #1%.bin", plain = "/tmp/plain.kvt";
  struct Case {
    const char *where;
    int x, y;
    std::vector<std::string> names;
  } cases[] = {
      {"client area", 300, 200, {scripts, plain}},
      {"edit box", 110, 25, {scripts}},
      {"edit box of lines", 30, 70, {plain, scripts}},
      {"list", 300, 100, {scripts}},
      {"button", 20, 150, {plain}},
  };
  // The drop lands where the target last heard the pointer was: on a loaded machine the
  // source may let go before it has told the last step, and the drop then lands on the way.
  // Such a drag is made again; a point mapped wrongly is wrong every time.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.where);
    for (int attempt = 0; attempt < 3; attempt++) {
      int before = recorder.calls;
      EXPECT_EQ(drag(window, c.x, c.y, c.names), 0);
      EXPECT_EQ(recorder.calls, before + 1);
      EXPECT_EQ(recorder.names, c.names);
      if (recorder.x == c.x && recorder.y == c.y) break;
    }
    EXPECT_EQ(recorder.x, c.x);
    EXPECT_EQ(recorder.y, c.y);
  }
  EXPECT_EQ(rig::text_of(entry.p.view), "old");
  EXPECT_EQ(rig::text_of(lines.p.view), "old\nlines");

  int before = recorder.calls;
  EXPECT_EQ(drag(window, 110, 25, {"--text", "dragged"}), 0);
  EXPECT_NE(rig::text_of(entry.p.view).find("dragged"), std::string::npos)
      << rig::text_of(entry.p.view);
  EXPECT_EQ(recorder.calls, before);
  window.hide();
}

} // namespace
