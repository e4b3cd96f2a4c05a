// The program's windows under faults of the machine, driven in-process: the
// status window's last line tells the truth, "Ok" ends up enabled, and every
// file is whole.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/patcher_windows.h"
#include "fault_files.h"

#include <cstdlib>

namespace {

void pump() {
  while (libtavo::toolkit().pending()) libtavo::toolkit().run();
}

void click(libtavo::FormControl &button) {
  SendMessageA(reinterpret_cast<HWND>(button.handle()), BM_CLICK, 0, 0);
  pump();
}

void type(libtavo::Editbox &edit, const std::string &text) {
  SetWindowTextA(reinterpret_cast<HWND>(edit.handle()), text.c_str());
}

std::string last_log_line() {
  HWND log = reinterpret_cast<HWND>(status_window.log.handle());
  std::string all(GetWindowTextLengthA(log) + 1, '\0');
  all.resize(GetWindowTextA(log, &all[0], int(all.size())));
  if (all.size() >= 2) all.resize(all.size() - 2); // the last line break
  size_t start = all.rfind("\r\n");
  return start == std::string::npos ? all : all.substr(start + 2);
}

class GuiFaults : public testing::Test {
protected:
  static void SetUpTestSuite() {
    static bool set_up = false;
    if (!set_up) setup_program();
    set_up = true;
  }

  void SetUp() override {
    for (libtavo::Window *window : {static_cast<libtavo::Window *>(&menu_window),
                                    static_cast<libtavo::Window *>(&status_window),
                                    static_cast<libtavo::Window *>(&apply_existing_window),
                                    static_cast<libtavo::Window *>(&apply_new_window),
                                    static_cast<libtavo::Window *>(&create_patch_window)})
      window->hide();
    status_window.log.set_text("");
    status_window.ok_button.disable();
    status_window.busy = false;
    quit_requested = false;
    menu_window.show(true);
    pump();
  }

  void apply_in_place(const std::string &target) {
    click(menu_window.apply_existing_button);
    type(apply_existing_window.patch_edit, patch);
    type(apply_existing_window.target_edit, target);
    click(apply_existing_window.start_button);
    EXPECT_TRUE(status_window.ok_button.enabled());
  }

  void apply_to_new_file(const std::string &source, const std::string &target) {
    click(menu_window.apply_new_button);
    type(apply_new_window.patch_edit, patch);
    type(apply_new_window.source_edit, source);
    type(apply_new_window.target_edit, target);
    click(apply_new_window.start_button);
    EXPECT_TRUE(status_window.ok_button.enabled());
  }

  ScratchFolder scratch;
  const std::string patch = scratch / "p.kvt", target = scratch / "target";
  const Bytes old_content = content(8192, 1), new_content = content(12288, 2);
};

TEST_F(GuiFaults, TargetHeldOpenByAnotherProgram) {
  write_bytes(target, old_content);
  ASSERT_TRUE(make_patch(patch, old_content, new_content));
  HANDLE holder = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  apply_in_place(target);
  CloseHandle(holder);
  EXPECT_EQ(last_log_line(), "Failed! Target file could not be replaced.");
  EXPECT_TRUE(read_bytes(target) == old_content);
  EXPECT_FALSE(fs::exists(target + ".ktm"));
}

TEST_F(GuiFaults, ReadOnlyTarget) {
  write_bytes(target, old_content);
  ASSERT_TRUE(make_patch(patch, old_content, new_content));
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
  apply_in_place(target);
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  // Windows refuses to replace a read-only file; Wine replaces it.
  if (last_log_line() == "Success!") {
    EXPECT_TRUE(read_bytes(target) == new_content);
  } else {
    EXPECT_EQ(last_log_line(), "Failed! Target file could not be replaced.");
    EXPECT_TRUE(read_bytes(target) == old_content);
  }
  EXPECT_FALSE(fs::exists(target + ".ktm"));
}

// On the 16 KiB disk that scripts/test.d/faults.sh prepares.
TEST_F(GuiFaults, DiskFillsUp) {
  const char *disk = getenv("KVT_SMALL_DISK");
  if (!disk || !*disk) GTEST_SKIP() << "no small disk prepared (KVT_SMALL_DISK)";
  std::string on_disk = (fs::path(disk) / "target").string();
  Bytes large = content(20000, 4);
  std::string source = scratch / "source";
  write_bytes(source, old_content);
  ASSERT_TRUE(make_patch(patch, old_content, large));
  apply_to_new_file(source, on_disk);
  EXPECT_EQ(last_log_line(), "Failed! Output file could not be written.");
  EXPECT_FALSE(fs::exists(on_disk));

  SetUp();
  write_bytes(on_disk, old_content);
  apply_in_place(on_disk);
  EXPECT_EQ(last_log_line(), "Failed! Output file could not be written.");
  EXPECT_TRUE(read_bytes(on_disk) == old_content);
  EXPECT_FALSE(fs::exists(on_disk + ".ktm"));
  fs::remove(on_disk);
}

} // namespace
