// kvt on folders: a patch set made, shown, checked and applied in place and
// into a target folder, with the exit statuses and the refusal of a target
// folder that is not empty.
#include "run_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

class KvtFolders : public testing::Test {
protected:
  void SetUp() override {
    dir = fs::current_path() / "cli_folder_work";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    fs::create_directories("A");
    fs::create_directories("B/new");
    write("A/f1", "abc");
    write("B/f1", "abd");
    write("A/gone", "x");
  }
  void TearDown() override {
    fs::current_path(dir.parent_path());
    fs::remove_all(dir);
  }
  static void write(const std::string &name, const std::string &content) {
    std::ofstream(name, std::ios::binary) << content;
  }
  static std::string read(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir;
};

TEST_F(KvtFolders, CreateInfoCheckAndApplyASet) {
  ToolRun created = run_kvt({"create", "s.kvts", "A", "B"});
  ASSERT_EQ(created.status, 0) << created.out << created.err;
  EXPECT_NE(created.out.find("Changed: 'f1'\nRemoved: 'gone'\nAdded folder: 'new'\n"
                             "Patch set created successfully.\n"
                             "Files: 1 changed, 0 added, 1 removed, 0 unchanged.\n"),
            std::string::npos)
      << created.out;

  ToolRun info = run_kvt({"info", "s.kvts"});
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.out.substr(info.out.find('\n') + 1),
            "changed    'f1': 3 -> 3 bytes, patch 21 bytes\n"
            "removed    'gone': 1 bytes, patch 21 bytes\n"
            "added      'new': a folder\n"
            "Entries:          3 (files: 1 changed, 0 added, 1 removed, 0 unchanged; folders: 1 "
            "added, 0 removed, 0 kept)\n");

  EXPECT_EQ(run_kvt({"check", "s.kvts", "A"}).status, 0);
  fs::copy("A", "W", fs::copy_options::recursive);
  ToolRun in_place = run_kvt({"apply", "s.kvts", "W"});
  EXPECT_EQ(in_place.status, 0) << in_place.out;
  EXPECT_EQ(read("W/f1"), "abd");
  EXPECT_FALSE(fs::exists("W/gone"));
  EXPECT_TRUE(fs::is_directory("W/new"));
  EXPECT_EQ(run_kvt({"apply-in-place", "s.kvts", "W"}).status, 0);
  EXPECT_EQ(read("W/gone"), "x");

  // Into a target folder: missing or empty, otherwise only with -f.
  fs::create_directories("empty");
  EXPECT_EQ(run_kvt({"apply", "s.kvts", "A", "empty"}).status, 0);
  EXPECT_EQ(read("empty/f1"), "abd");
  write("empty/f1", "mine");
  write("empty/other", "kept");
  ToolRun refused = run_kvt({"apply", "s.kvts", "A", "empty"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "kvt: the target folder 'empty' is not empty; -f writes into it\n"
                         "usage: kvt apply [-f] [-q] [--bypass] PATCH SOURCE TARGET\n");
  EXPECT_EQ(read("empty/f1"), "mine");
  EXPECT_EQ(run_kvt({"apply", "-f", "s.kvts", "A", "empty"}).status, 0);
  EXPECT_EQ(read("empty/f1"), "abd");
  EXPECT_EQ(read("empty/other"), "kept");

  // A file of neither version: check and apply say so and write nothing;
  // with --bypass it is patched, and the status says a checksum disagreed.
  write("W/f1", "abz");
  EXPECT_EQ(run_kvt({"check", "s.kvts", "W"}).status, 1);
  ToolRun neither = run_kvt({"apply", "s.kvts", "W"});
  EXPECT_EQ(neither.status, 1);
  EXPECT_NE(neither.out.find("'f1' matches neither version: its size matches but its checksum "
                             "does not.\n"),
            std::string::npos)
      << neither.out;
  EXPECT_EQ(read("W/f1"), "abz");
  EXPECT_EQ(run_kvt({"apply", "--bypass", "s.kvts", "W"}).status, 3);
  EXPECT_FALSE(fs::exists("W/gone"));
}

} // namespace
