// What the flows leave on disk: an output appears under its name only when
// whole, replaces a file only by moving over it in one step, keeps what the
// user set on the file it replaces, and a damaged patch is never applied.
#include "fault_files.h"

#include <gtest/gtest.h>

#include <csignal>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The names in a folder, sorted, so that a stray file shows.
std::vector<std::string> names_in(const fs::path &folder) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Outputs : public testing::Test {
protected:
  void SetUp() override {
    write_bytes(scratch / "a", a);
    write_bytes(scratch / "b", b);
    ASSERT_TRUE(make_patch(patch, a, b));
  }
  ScratchFolder scratch;
  const std::string patch = scratch / "p.kvt";
  const Bytes a = content(100000, 1), b = content(150000, 2);
};

// A patch damaged inside its hunks makes the engine report the output's
// checksum first, and one damaged in its checksum fields the input's: with
// or without bypass, nothing is written and the patch is named.
TEST_F(Outputs, ADamagedPatchIsNeverApplied) {
  Bytes good = *read_bytes(patch);
  struct Case {
    const char *what;
    size_t offset;
  } cases[] = {
      {"hunk data", 20},
      {"checksum of A", good.size() - 12},
      {"checksum of B", good.size() - 8},
  };
  for (const Case &c : cases) {
    for (bool bypass : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (bypass ? ", bypass" : ""));
      Bytes damaged = good;
      damaged[c.offset] = char(damaged[c.offset] ^ 0x40);
      std::string damaged_patch = scratch / "damaged.kvt", target = scratch / "target";
      write_bytes(damaged_patch, damaged);
      StrikingSink sink;
      EXPECT_EQ(
          apply_patch(sink, damaged_patch.c_str(), (scratch / "a").c_str(), target.c_str(), bypass),
          FlowOutcome::failure);
      EXPECT_EQ(sink.lines.back(), "Failed! Patch checksum is invalid.");
      EXPECT_FALSE(fs::exists(target));
    }
  }
  // An input that is not the patch's, with an intact patch, is still bypassed.
  std::string other = scratch / "other", target = scratch / "target";
  write_bytes(other, content(100000, 3));
  StrikingSink sink;
  EXPECT_EQ(apply_patch(sink, patch.c_str(), other.c_str(), target.c_str(), true),
            FlowOutcome::warning);
  EXPECT_EQ(sink.lines.end()[-2],
            "Warning! Input checksum is invalid, output file may be corrupt.");
  EXPECT_TRUE(fs::exists(target));
}

// Whatever happens, the folder holds the inputs and the named output, and
// nothing else: no temporary file and no "<name>.ktm".
TEST_F(Outputs, NothingButTheOutputIsLeftInItsFolder) {
  StrikingSink apply, create, in_place;
  ASSERT_EQ(
      apply_patch(apply, patch.c_str(), (scratch / "a").c_str(), (scratch / "t").c_str(), false),
      FlowOutcome::success);
  ASSERT_EQ(create_patch(create, (scratch / "q.kvt").c_str(), (scratch / "a").c_str(),
                         (scratch / "b").c_str()),
            FlowOutcome::success);
  ASSERT_EQ(apply_patch_in_place(in_place, patch.c_str(), (scratch / "t").c_str()),
            FlowOutcome::success);
  EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"a", "b", "p.kvt", "q.kvt", "t"}));
  EXPECT_TRUE(read_bytes(scratch / "t") == a);
  EXPECT_TRUE(read_bytes(scratch / "q.kvt") == read_bytes(patch));
}

// An output that names one of the inputs by another text, or through a
// symbolic link, is refused before anything is written, and the line after
// the failure says so; the input keeps its content.
TEST_F(Outputs, AnOutputNamingAnInputByAnotherTextIsRefused) {
  const char names_an_input[] =
      "The output file names one of the inputs (the source or the patch): choose another name.";
  const char patch_names_an_input[] = "The patch file names one of the inputs (the original or "
                                      "the modified file): choose another name.";
  fs::path here = fs::current_path();
  fs::current_path(scratch.path());
  struct Case {
    const char *output;
    bool create; // the output is create's patch, else apply's target
  } cases[] = {
      {"./a", true},    {"./b", true},    {"./a", false},    {"./p.kvt", false},
#ifndef _WIN32
      {"link_a", true}, {"link_b", true}, {"link_a", false}, {"link_p", false},
#endif
  };
#ifndef _WIN32
  fs::create_symlink("a", "link_a");
  fs::create_symlink("b", "link_b");
  fs::create_symlink("p.kvt", "link_p");
#endif
  const Bytes patch_before = *read_bytes(patch);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.create ? "create " : "apply ") + c.output);
    StrikingSink sink;
    FlowOutcome outcome = c.create ? create_patch(sink, c.output, "a", "b")
                                   : apply_patch(sink, "p.kvt", "a", c.output, false);
    EXPECT_EQ(outcome, FlowOutcome::failure);
    ASSERT_GE(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines.end()[-2], c.create ? "Failed! Patch file could not be opened for writing."
                                             : "Failed! Output file could not be written.");
    EXPECT_EQ(sink.lines.back(), c.create ? patch_names_an_input : names_an_input);
  }
  fs::current_path(here);
  EXPECT_TRUE(read_bytes(scratch / "a") == a);
  EXPECT_TRUE(read_bytes(scratch / "b") == b);
  EXPECT_TRUE(read_bytes(patch) == patch_before);
#ifndef _WIN32
  for (const char *link : {"link_a", "link_b", "link_p"}) fs::remove(scratch.path() / link);
#endif
  EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"a", "b", "p.kvt"}));
}

#ifndef _WIN32
// An output that stops growing part-way (the process's file size limit, as a
// full disk would) costs neither the file it was to replace nor a file that
// happens to have the name "<name>.ktm".
TEST_F(Outputs, AFailedWriteKeepsTheOldFileAndItsNeighbours) {
  std::string target = scratch / "t", made = scratch / "made.kvt";
  std::string big_a = scratch / "big_a", big_b = scratch / "big_b", big_patch = scratch / "big.kvt";
  write_bytes(big_a, content(1 << 20, 4));
  write_bytes(big_b, content(1 << 20, 5));
  ASSERT_TRUE(make_patch(big_patch, *read_bytes(big_a), *read_bytes(big_b)));
  for (const std::string &name : {target, made}) {
    write_bytes(name, "precious");
    write_bytes(name + ".ktm", "stale");
  }
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit limit = saved;
  limit.rlim_cur = 8192;
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  StrikingSink apply, create;
  FlowOutcome applied = apply_patch(apply, big_patch.c_str(), big_a.c_str(), target.c_str(), false);
  FlowOutcome created = create_patch(create, made.c_str(), big_a.c_str(), big_b.c_str());
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);

  // The limit stops a file as a file system of smaller files would.
  const char too_large[] = "The file is larger than the disk's file system allows.";
  EXPECT_EQ(applied, FlowOutcome::failure);
  EXPECT_EQ(apply.lines.end()[-2], "Failed! Output file could not be written.");
  EXPECT_EQ(apply.lines.back(), too_large);
  EXPECT_EQ(created, FlowOutcome::failure);
  EXPECT_EQ(create.lines.end()[-2], "Failed! Patch file could not be opened for writing.");
  EXPECT_EQ(create.lines.back(), too_large);
  for (const std::string &name : {target, made}) {
    EXPECT_TRUE(read_bytes(name) == Bytes("precious")) << name;
    EXPECT_TRUE(read_bytes(name + ".ktm") == Bytes("stale")) << name;
  }
  EXPECT_EQ(names_in(scratch.path()),
            (std::vector<std::string>{"a", "b", "big.kvt", "big_a", "big_b", "made.kvt",
                                      "made.kvt.ktm", "p.kvt", "t", "t.ktm"}));
}

// A file replaced by an output keeps its permission bits; a new output gets
// the usual ones.
TEST_F(Outputs, AReplacedFileKeepsItsPermissions) {
  std::string target = scratch / "t", made = scratch / "made.kvt", fresh = scratch / "fresh";
  write_bytes(target, a);
  write_bytes(made, "old patch");
  chmod(target.c_str(), 0751);
  chmod(made.c_str(), 0640);
  StrikingSink apply, create, in_place, created_new;
  ASSERT_EQ(apply_patch(apply, patch.c_str(), (scratch / "b").c_str(), target.c_str(), false),
            FlowOutcome::success);
  ASSERT_EQ(create_patch(create, made.c_str(), (scratch / "a").c_str(), (scratch / "b").c_str()),
            FlowOutcome::success);
  auto mode = [](const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
  };
  EXPECT_EQ(mode(target), 0751u);
  EXPECT_EQ(mode(made), 0640u);
  ASSERT_EQ(apply_patch_in_place(in_place, patch.c_str(), target.c_str()), FlowOutcome::success);
  EXPECT_EQ(mode(target), 0751u);
  EXPECT_TRUE(read_bytes(target) == b);

  mode_t mask = umask(022);
  umask(mask);
  ASSERT_EQ(
      create_patch(created_new, fresh.c_str(), (scratch / "a").c_str(), (scratch / "b").c_str()),
      FlowOutcome::success);
  EXPECT_EQ(mode(fresh), 0666u & ~mask);
}

// In place through a symbolic link: the file it names takes the new content
// and the link stays a link.
TEST_F(Outputs, InPlaceThroughASymbolicLinkKeepsTheLink) {
  fs::create_directories(scratch.path() / "real");
  std::string real = scratch / "real/game.dat", link = scratch / "game.dat";
  write_bytes(real, a);
  fs::create_symlink("real/game.dat", link);
  StrikingSink sink;
  ASSERT_EQ(apply_patch_in_place(sink, patch.c_str(), link.c_str()), FlowOutcome::success);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "real/game.dat");
  EXPECT_TRUE(read_bytes(real) == b);
  EXPECT_EQ(names_in(scratch.path() / "real"), (std::vector<std::string>{"game.dat"}));
  // Applying to a new file through a link writes the file it names, too.
  StrikingSink back;
  ASSERT_EQ(apply_patch(back, patch.c_str(), (scratch / "b").c_str(), link.c_str(), false),
            FlowOutcome::success);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(read_bytes(real) == a);
}

#else

// A file replaced by an output keeps its hidden and system attributes.
TEST_F(Outputs, AReplacedFileKeepsItsAttributes) {
  std::string target = scratch / "t", made = scratch / "made.kvt";
  write_bytes(target, a);
  write_bytes(made, "old patch");
  const DWORD set = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), set));
  ASSERT_TRUE(SetFileAttributesA(made.c_str(), FILE_ATTRIBUTE_HIDDEN));
  StrikingSink in_place, apply, create;
  ASSERT_EQ(apply_patch_in_place(in_place, patch.c_str(), target.c_str()), FlowOutcome::success);
  EXPECT_EQ(GetFileAttributesA(target.c_str()) & set, set);
  ASSERT_EQ(apply_patch(apply, patch.c_str(), (scratch / "a").c_str(), target.c_str(), false),
            FlowOutcome::success);
  EXPECT_EQ(GetFileAttributesA(target.c_str()) & set, set);
  EXPECT_TRUE(read_bytes(target) == b);
  ASSERT_EQ(create_patch(create, made.c_str(), (scratch / "a").c_str(), (scratch / "b").c_str()),
            FlowOutcome::success);
  EXPECT_EQ(GetFileAttributesA(made.c_str()) & set, DWORD(FILE_ATTRIBUTE_HIDDEN));
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesA(made.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// An existing output whose full name has 258 characters, the most a task
// window hands on, is replaced like any other.
TEST_F(Outputs, AnOutputOfTheLongestNameIsReplaced) {
  std::string folder = scratch.path().string() + "\\";
  ASSERT_LT(folder.size(), 200u);
  std::string target = folder + std::string(258 - folder.size(), 't');
  ASSERT_EQ(target.size(), 258u);
  write_bytes(target, "old");
  StrikingSink apply, create;
  EXPECT_EQ(apply_patch(apply, patch.c_str(), (scratch / "a").c_str(), target.c_str(), false),
            FlowOutcome::success);
  EXPECT_TRUE(read_bytes(target) == b);
  EXPECT_EQ(create_patch(create, target.c_str(), (scratch / "a").c_str(), (scratch / "b").c_str()),
            FlowOutcome::success);
  EXPECT_TRUE(read_bytes(target) == read_bytes(patch));
}
#endif

// Outputs of 2 GiB and of 4 GiB - 1 bytes, made from sparse files, are written
// whole: some system libraries fail one write of 2 GiB or more.
TEST_F(Outputs, OutputsOfTwoAndFourGiBAreWrittenWhole) {
  if (sizeof(void *) < 8) GTEST_SKIP() << "a 32-bit program cannot hold such an output";
#ifdef KVT_ASAN
  GTEST_SKIP() << "the fault tests cap allocations at 1 GiB under AddressSanitizer";
#endif
  const unsigned long long sizes[] = {2ull << 30, (4ull << 30) - 1};
  std::error_code error;
  if (fs::space(scratch.path(), error).available < 6ull << 30 || error)
    GTEST_SKIP() << "less than 6 GiB of free disk";
  std::string small = scratch / "small", target = scratch / "target";
  write_bytes(small, "hello");
  for (unsigned long long size : sizes) {
    SCOPED_TRACE(size);
    std::string big = scratch / "big", big_patch = scratch / "big.kvt";
    ASSERT_TRUE(make_sparse(big, size));
    StrikingSink create, apply;
    ASSERT_EQ(create_patch(create, big_patch.c_str(), small.c_str(), big.c_str()),
              FlowOutcome::success);
    fs::remove(big);
    EXPECT_EQ(apply_patch(apply, big_patch.c_str(), small.c_str(), target.c_str(), false),
              FlowOutcome::success)
        << apply.lines.back();
    EXPECT_EQ(fs::file_size(target, error), size);
    fs::remove(target, error);
  }
}

} // namespace
