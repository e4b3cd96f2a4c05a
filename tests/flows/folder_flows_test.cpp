// The folder flows: a patch set made from two folders, applied in place both
// ways and into a new folder, checked against each version, resumed after a
// run that was cut short, and refused where the target folder holds a link
// or has no room.
#include "engine/patch_set.h"
#include "flows/flows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class LineSink : public FlowSink {
public:
  void begin(const char *) override {}
  void log_line(const char *text) override { lines.push_back(text); }
  void finish() override {}
  bool has_window() const override { return false; }
  bool logged(const std::string &part) const {
    for (const std::string &line : lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  std::string text() const {
    std::string all;
    for (const std::string &line : lines) all += line + "\n";
    return all;
  }
  std::vector<std::string> lines;
};

void write(const fs::path &path, const std::string &bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Bytes as a failure shows them: short ones whole, others by size and hash.
std::string summary(const std::string &bytes) {
  if (bytes.size() <= 64) return bytes;
  return std::to_string(bytes.size()) + " bytes, hash " +
         std::to_string(std::hash<std::string>()(bytes));
}

// A folder as a map of its paths to their content ("/" for a folder), with
// "*" after an executable file natively: two trees are equal when the maps are.
std::map<std::string, std::string> tree(const fs::path &root) {
  std::map<std::string, std::string> all;
  for (auto &entry : fs::recursive_directory_iterator(root)) {
    std::string path = fs::relative(entry.path(), root).generic_string();
    if (entry.is_symlink())
      all[path] = "link";
    else if (entry.is_directory())
      all[path] = "/";
    else
      all[path] = summary(read(entry.path()));
#ifndef _WIN32
    if (entry.is_regular_file() && !entry.is_symlink() &&
        (fs::status(entry.path()).permissions() & fs::perms::owner_exec) != fs::perms::none)
      all[path] += "*";
#endif
  }
  return all;
}

std::string bytes_of(size_t n, int seed) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = char((i * 7 + size_t(seed) * 13) % 251);
  return bytes;
}

class FolderFlows : public testing::Test {
protected:
  void SetUp() override {
    dir = fs::current_path() / "folder_flows_work";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    // The old version A and the new version B: a file the same in both, one
    // changed, one removed, one added, one in a subfolder changed, a folder
    // removed with its file, an empty folder added, a file that becomes a
    // folder, and a script made executable.
    write("A/keep.txt", "the same in both");
    write("A/change.bin", bytes_of(5000, 1));
    write("A/gone.txt", "only in the old version");
    write("A/sub/inner.txt", "inner, old");
    write("A/oldonly/file", "in a folder that goes");
    write("A/type", "a file that becomes a folder");
    write("A/run.sh", "#!/bin/sh\necho hi\n");
    write("B/keep.txt", "the same in both");
    std::string changed = bytes_of(5000, 1);
    changed[100] = 'X';
    changed += "and a longer tail";
    write("B/change.bin", changed);
    write("B/added.txt", "only in the new version");
    write("B/sub/inner.txt", "inner, new and longer");
    fs::create_directories("B/newdir/deeper");
    write("B/type/x", "inside the folder that was a file");
    write("B/run.sh", "#!/bin/sh\necho hi\n");
    fs::permissions("B/run.sh", fs::perms::owner_exec | fs::perms::group_exec,
                    fs::perm_options::add);
    LineSink made;
    ASSERT_EQ(create_patch(made, "s.kvts", "A", "B"), FlowOutcome::success) << made.text();
    a = tree("A");
    b = tree("B");
  }
  void TearDown() override {
    fs::current_path(dir.parent_path());
    fs::remove_all(dir);
  }

  // A copy of a folder to apply to.
  void copy_of(const char *from, const char *to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
  }

  fs::path dir;
  std::map<std::string, std::string> a, b;
};

// Both ways in place, and into a new folder from either version; no
// temporary file or journal is left anywhere.
TEST_F(FolderFlows, UpdatesInPlaceBothWaysAndIntoANewFolder) {
  copy_of("A", "W");
  LineSink forward;
  ASSERT_EQ(apply_patch_in_place(forward, "s.kvts", "W"), FlowOutcome::success) << forward.text();
  EXPECT_EQ(tree("W"), b);
  for (const char *line : {"Changed: 'change.bin'", "Added: 'added.txt'", "Removed: 'gone.txt'",
                           "Added folder: 'newdir/deeper'", "Removed folder: 'oldonly'",
                           "Folder 'W' is now the new version."})
    EXPECT_TRUE(forward.logged(line)) << line << "\n" << forward.text();

  LineSink back;
  ASSERT_EQ(apply_patch(back, "s.kvts", "W", nullptr, false), FlowOutcome::success) << back.text();
  EXPECT_EQ(tree("W"), a);
  EXPECT_TRUE(back.logged("Folder 'W' is now the old version.")) << back.text();

  LineSink into_new, into_old;
  ASSERT_EQ(apply_patch(into_new, "s.kvts", "A", "N", false), FlowOutcome::success)
      << into_new.text();
  EXPECT_EQ(tree("N"), b);
  ASSERT_EQ(apply_patch(into_old, "s.kvts", "B", "O", false), FlowOutcome::success)
      << into_old.text();
  EXPECT_EQ(tree("O"), a);
  EXPECT_EQ(tree("A"), a);
  EXPECT_EQ(tree("B"), b);
}

// What check says of each version, of a mix, and of a folder with a file of
// neither; it writes nothing.
TEST_F(FolderFlows, CheckTellsWhichVersionAFolderIs) {
  copy_of("A", "mix");
  fs::copy_file("B/added.txt", "mix/added.txt");
  fs::remove("mix/gone.txt");
  copy_of("A", "neither");
  write("neither/sub/inner.txt", "inner, edited by hand");
  struct Case {
    const char *folder;
    FlowOutcome outcome;
    const char *line;
  } cases[] = {
      {"A", FlowOutcome::success, "'A' is the old version of the patch set"},
      {"B", FlowOutcome::success, "'B' is the new version of the patch set"},
      {"mix", FlowOutcome::success,
       "'mix' is partly updated (2 of 7 files at the new version): applying the patch set "
       "finishes the update to the new version."},
      {"neither", FlowOutcome::failure,
       "'sub/inner.txt' matches neither version: its size matches but its checksum does not."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.folder);
    auto before = tree(c.folder);
    LineSink check;
    EXPECT_EQ(check_patch(check, "s.kvts", c.folder), c.outcome);
    EXPECT_TRUE(check.logged(c.line)) << check.text();
    EXPECT_EQ(tree(c.folder), before);
  }
}

// A run cut short leaves its journal: the rerun follows the direction it
// records, even where every file is at that version already (the run had
// moved them all), and removes it. A mix without one goes to the new version.
TEST_F(FolderFlows, AResumedRunFollowsItsJournalOrGoesToTheNewVersion) {
  std::string set = read("s.kvts");
  std::string journal = "KVTJ" + set.substr(set.size() - 4) + "A";

  copy_of("B", "back");
  fs::copy_file("A/gone.txt", "back/gone.txt");
  write("back/.kvt-setabc123.ktj", journal);
  LineSink to_old;
  ASSERT_EQ(apply_patch_in_place(to_old, "s.kvts", "back"), FlowOutcome::success) << to_old.text();
  EXPECT_EQ(tree("back"), a);
  EXPECT_TRUE(to_old.logged("1 of 7 files were already at the old version.")) << to_old.text();

  copy_of("A", "done");
  write("done/.kvt-setzzz999.ktj", journal);
  LineSink finished;
  ASSERT_EQ(apply_patch_in_place(finished, "s.kvts", "done"), FlowOutcome::success)
      << finished.text();
  EXPECT_EQ(tree("done"), a);
  EXPECT_TRUE(finished.logged("7 of 7 files were already at the old version.")) << finished.text();

  copy_of("B", "mix");
  fs::copy_file("A/gone.txt", "mix/gone.txt");
  LineSink to_new;
  ASSERT_EQ(apply_patch_in_place(to_new, "s.kvts", "mix"), FlowOutcome::success) << to_new.text();
  EXPECT_EQ(tree("mix"), b);
  EXPECT_TRUE(to_new.logged("6 of 7 files were already at the new version.")) << to_new.text();
}

// A link where the set has an entry, to a folder or a file outside, is never
// written through: the apply is refused with the path named, and neither the
// folder nor what the link leads to changes.
TEST_F(FolderFlows, ALinkInTheTargetIsRefusedWithNothingWritten) {
  write("outside/inner.txt", "inner, old");
  write("outside/gone.txt", "only in the old version");
  struct Case {
    const char *path, *to;
    bool folder;
  } cases[] = {{"sub", "../outside", true}, {"gone.txt", "../outside/gone.txt", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    copy_of("A", "W");
    fs::remove_all(fs::path("W") / c.path);
    std::error_code error;
    if (c.folder)
      fs::create_directory_symlink(c.to, fs::path("W") / c.path, error);
    else
      fs::create_symlink(c.to, fs::path("W") / c.path, error);
    if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
    auto before = tree("W"), outside = tree("outside");
    LineSink apply;
    EXPECT_EQ(apply_patch_in_place(apply, "s.kvts", "W"), FlowOutcome::failure);
    EXPECT_TRUE(apply.logged(std::string("'W/") + c.path + "' is a symbolic link")) << apply.text();
    EXPECT_EQ(tree("W"), before);
    EXPECT_EQ(tree("outside"), outside);
  }
}

// A set whose names a folder here may not hold is refused before anything is
// written: under Windows a reserved name, after an entry that alone would apply.
TEST_F(FolderFlows, ANameTheSystemReservesIsRefusedBeforeAnythingIsWritten) {
  struct Bytes : patch_set::ByteSink {
    std::string bytes;
    bool write(const uint8 *data, size_t n) override {
      bytes.append(reinterpret_cast<const char *>(data), n);
      return true;
    }
    bool write_at(uint64 offset, const uint8 *data, size_t n) override {
      bytes.replace(size_t(offset), n, reinterpret_cast<const char *>(data), n);
      return true;
    }
  } set;
  patch_set::Writer writer(set);
  ASSERT_TRUE(writer.begin());
  for (const char *name : {"a", "aux"}) {
    patch_set::Entry folder;
    folder.path = name;
    folder.flags = patch_set::on_b | patch_set::folder_b;
    ASSERT_TRUE(writer.add(folder));
  }
  ASSERT_TRUE(writer.finish());
  write("reserved.kvts", set.bytes);
  fs::create_directories("W");
  LineSink apply;
  FlowOutcome outcome = apply_patch_in_place(apply, "reserved.kvts", "W");
#ifdef _WIN32
  EXPECT_EQ(outcome, FlowOutcome::failure);
  EXPECT_TRUE(apply.logged("The entry 'aux' has a name no folder may hold: it is a name Windows "
                           "reserves."))
      << apply.text();
  EXPECT_TRUE(fs::is_empty("W"));
#else
  EXPECT_EQ(outcome, FlowOutcome::success) << apply.text();
  EXPECT_TRUE(fs::is_directory("W/aux"));
#endif
}

// On a small disk (a loop image, as root; KVT_FS_DIR names a folder on it):
// an update whose new files the free space cannot hold is refused before
// anything is written.
TEST(FolderSpace, AnUpdateTheDiskCannotHoldIsRefused) {
  const char *on_image = std::getenv("KVT_FS_DIR");
  if (!on_image) GTEST_SKIP() << "runs on a loop image (ctest's folder_space)";
  fs::path root(on_image);
  fs::path work = fs::temp_directory_path() / "kvt_folder_space";
  fs::remove_all(work);
  write(work / "A/small", "small");
  // The new version adds a file larger than the image's free space; its
  // patch is small, as it holds nothing but zeros.
  write(work / "B/small", "small");
  fs::create_directories(work / "B");
  {
    std::ofstream big(work / "B/big", std::ios::binary);
    big.seekp(std::streamoff(400) << 20);
    big.put('\0');
  }
  LineSink made;
  ASSERT_EQ(create_patch(made, (work / "s.kvts").string().c_str(), (work / "A").string().c_str(),
                         (work / "B").string().c_str()),
            FlowOutcome::success)
      << made.text();
  fs::copy(work / "A", root / "W", fs::copy_options::recursive);
  auto before = tree(root / "W");
  LineSink apply;
  EXPECT_EQ(apply_patch_in_place(apply, (work / "s.kvts").string().c_str(),
                                 (root / "W").string().c_str()),
            FlowOutcome::failure);
  EXPECT_TRUE(apply.logged("The update needs 419,430,401 bytes")) << apply.text();
  EXPECT_TRUE(apply.logged("but the disk has only")) << apply.text();
  EXPECT_EQ(tree(root / "W"), before);
  fs::remove_all(work);
}

} // namespace
