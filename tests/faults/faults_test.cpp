// The flows under faults of the machine: a full disk, a folder that vanishes,
// a read-only or held-open target, a stale temporary file, and files at the
// edge of the 32-bit sizes. Whatever happens, the verdict tells the truth and
// every file is whole: a target holds its old or its new content.
#include "fault_files.h"
#include "tests/support/patch_bytes.h"

#include "system/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#ifdef KVT_ASAN
// Lets a huge allocation fail as it would on a machine short of memory.
extern "C" const char *__asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}
#endif

namespace {

const char failed_prefix[] = "Failed!";
const char output_unwritten[] = "Failed! Output file could not be written.";
const char patch_unwritable[] = "Failed! Patch file could not be opened for writing.";
const char disk_full[] = "The disk is full, or the disk quota is used up.";

bool starts_with(const std::string &text, const char *prefix) {
  return text.rfind(prefix, 0) == 0;
}

// No temporary file of an output is left in the folder.
void expect_no_temporary_file(const fs::path &folder) {
  std::error_code error;
  for (const auto &entry : fs::directory_iterator(folder, error)) {
    EXPECT_NE(entry.path().filename().string().rfind(".kvt", 0), 0u)
        << "left behind: " << entry.path().string();
  }
}

// The outcome agrees with the last line and with what is on disk; nothing of
// the temporary file is left behind.
void expect_truthful(FlowOutcome outcome, const StrikingSink &sink, const std::string &target,
                     const std::optional<Bytes> &before, const Bytes &after) {
  ASSERT_FALSE(sink.lines.empty());
  EXPECT_TRUE(sink.finished);
  // The verdict, or the failure that a line saying why may follow.
  std::string verdict = sink.lines.back();
  for (const std::string &line : sink.lines) {
    if (starts_with(line, failed_prefix)) verdict = line;
  }
  std::optional<Bytes> now = read_bytes(target);
  if (outcome == FlowOutcome::success) {
    EXPECT_FALSE(starts_with(verdict, failed_prefix)) << verdict;
    EXPECT_TRUE(now && *now == after) << "the target does not hold the new content";
  } else {
    EXPECT_EQ(outcome, FlowOutcome::failure);
    EXPECT_TRUE(starts_with(verdict, failed_prefix)) << verdict;
    EXPECT_EQ(now.has_value(), before.has_value()) << "the target appeared or vanished";
    if (now && before) {
      EXPECT_TRUE(*now == *before) << "the target lost its old content";
    }
  }
  EXPECT_FALSE(fs::exists(target + ".ktm"));
  expect_no_temporary_file(fs::path(target).parent_path());
}

class Faults : public testing::Test {
protected:
  ScratchFolder scratch;
  const std::string patch = scratch / "p.kvt";
  const Bytes old_content = content(8192, 1);
  const Bytes new_content = content(12288, 2);
};

TEST_F(Faults, OutputFolderVanishesBeforeTheOutputIsWritten) {
  write_bytes(scratch / "old", old_content);
  write_bytes(scratch / "new", new_content);
  ASSERT_TRUE(make_patch(patch, old_content, new_content));
  fs::path out_folder = scratch.path() / "out";
  std::string target = (out_folder / "target").string();
  std::string made_patch = (out_folder / "made.kvt").string();

  struct Case {
    const char *trigger;
    std::function<FlowOutcome(StrikingSink &)> run;
    std::string output;
  } cases[] = {
      {"Target file is",
       [&](StrikingSink &sink) {
         return apply_patch(sink, patch.c_str(), (scratch / "old").c_str(), target.c_str(), false);
       },
       target},
      {"Please be patient",
       [&](StrikingSink &sink) {
         return create_patch(sink, made_patch.c_str(), (scratch / "old").c_str(),
                             (scratch / "new").c_str());
       },
       made_patch},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.trigger);
    fs::create_directories(out_folder);
    StrikingSink sink;
    sink.trigger = c.trigger;
    sink.strike = [&] { fs::remove(out_folder); };
    FlowOutcome outcome = c.run(sink);
    EXPECT_TRUE(sink.struck);
    expect_truthful(outcome, sink, c.output, std::nullopt, "");
    EXPECT_FALSE(fs::exists(out_folder));
  }
}

// The line after a failed write says why, for each flow's output: the patch
// of create, the target of apply, the temporary file of an in-place apply.
TEST_F(Faults, AFailedWriteNamesItsCause) {
  std::string old_file = scratch / "old", new_file = scratch / "new";
  write_bytes(old_file, old_content);
  write_bytes(new_file, new_content);
  ASSERT_TRUE(make_patch(patch, old_content, new_content));
  fs::create_directory(scratch.path() / "folder");
  const char no_folder[] = "The folder to write in does not exist.";
  const char is_folder[] = "That is the name of a folder, not of a file.";
  struct Case {
    const char *what;
    std::string output;
    const char *cause;
  } cases[] = {
      {"missing folder", scratch / "missing/out", no_folder},
      {"a folder", scratch / "folder", is_folder},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    StrikingSink apply, create;
    EXPECT_EQ(apply_patch(apply, patch.c_str(), old_file.c_str(), c.output.c_str(), false),
              FlowOutcome::failure);
    EXPECT_EQ(create_patch(create, c.output.c_str(), old_file.c_str(), new_file.c_str()),
              FlowOutcome::failure);
    for (const auto &[sink, failure] :
         {std::pair(&apply, output_unwritten), std::pair(&create, patch_unwritable)}) {
      ASSERT_GE(sink->lines.size(), 2u);
      EXPECT_EQ(sink->lines.end()[-2], failure);
      EXPECT_EQ(sink->lines.back(), c.cause);
    }
  }
  EXPECT_FALSE(fs::exists(scratch.path() / "missing"));
  EXPECT_TRUE(fs::is_empty(scratch.path() / "folder"));

  // The temporary file of an in-place apply cannot be made: a folder has its name.
  fs::create_directory(old_file + ".ktm");
  StrikingSink in_place;
  EXPECT_EQ(apply_patch_in_place(in_place, patch.c_str(), old_file.c_str()), FlowOutcome::failure);
  ASSERT_GE(in_place.lines.size(), 2u);
  EXPECT_EQ(in_place.lines.end()[-2], output_unwritten);
  EXPECT_EQ(in_place.lines.back(), is_folder);
  EXPECT_TRUE(read_bytes(old_file) == old_content);
}

#ifndef _WIN32
// The effective user of the process for the life of the object: a user that
// is not the superuser, for whom permissions hold. Only the superuser can
// take another user on and back.
class AsAnotherUser {
public:
  AsAnotherUser() {
    if (geteuid() == 0) switched_ = setegid(65534) == 0 && seteuid(65534) == 0;
  }
  ~AsAnotherUser() {
    if (switched_ && seteuid(0) == 0) setegid(0);
  }
  // False when the superuser could not switch: permissions would not hold.
  bool in_effect() const { return geteuid() != 0; }

private:
  bool switched_ = false;
};

// A folder that the user may not write in: nothing can be made there, the
// line says why. A temporary file of an in-place apply left read-only by
// another user cannot be overwritten: the line names the file.
TEST_F(Faults, PermissionDeniedIsNamed) {
  std::string old_file = scratch / "old", new_file = scratch / "new";
  write_bytes(old_file, old_content);
  write_bytes(new_file, new_content);
  ASSERT_TRUE(make_patch(patch, old_content, new_content));
  fs::path locked = scratch.path() / "locked", open = scratch.path() / "open";
  fs::create_directory(locked);
  fs::create_directory(open);
  std::string locked_target = (locked / "target").string(),
              open_target = (open / "target").string();
  write_bytes(locked_target, old_content);
  write_bytes(open_target, old_content);
  write_bytes(open_target + ".ktm", "stale");
  chmod(scratch.path().c_str(), 0755);
  chmod(locked.c_str(), 0555);
  chmod(open.c_str(), 0777);
  chmod(locked_target.c_str(), 0666);
  chmod(open_target.c_str(), 0666);
  chmod((open_target + ".ktm").c_str(), 0444);
  const char folder_denied[] = "Permission to write in the folder is denied.";
  const char file_read_only[] = "The file is read-only: permission to write it is denied.";
  StrikingSink apply, create, in_place, stale;
  {
    AsAnotherUser user;
    if (!user.in_effect()) GTEST_SKIP() << "the superuser could not take on another user";
    std::string made = (locked / "made.kvt").string(), out = (locked / "out").string();
    apply_patch(apply, patch.c_str(), old_file.c_str(), out.c_str(), false);
    create_patch(create, made.c_str(), old_file.c_str(), new_file.c_str());
    apply_patch_in_place(in_place, patch.c_str(), locked_target.c_str());
    apply_patch_in_place(stale, patch.c_str(), open_target.c_str());
  }
  chmod(locked.c_str(), 0755); // so that the scratch folder can be removed
  struct Check {
    StrikingSink &sink;
    const char *failure, *cause;
  } checks[] = {
      {apply, output_unwritten, folder_denied},
      {create, patch_unwritable, folder_denied},
      {in_place, output_unwritten, folder_denied},
      {stale, output_unwritten, file_read_only},
  };
  for (const Check &c : checks) {
    ASSERT_GE(c.sink.lines.size(), 2u);
    EXPECT_EQ(c.sink.lines.end()[-2], c.failure);
    EXPECT_EQ(c.sink.lines.back(), c.cause);
  }
  EXPECT_TRUE(read_bytes(locked_target) == old_content);
  EXPECT_TRUE(read_bytes(open_target) == old_content);
  EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
}
#endif

// A ".ktm" file that no run holds (one a killed run left looks like a
// user's) is not the run's to overwrite: the apply fails and both stay.
TEST_F(Faults, StaleTemporaryFileIsLeftAlone) {
  std::string target = scratch / "target";
  write_bytes(target, old_content);
  write_bytes(target + ".ktm", content(100000, 3));
  ASSERT_TRUE(make_patch(patch, old_content, new_content));
  StrikingSink sink;
  EXPECT_EQ(apply_patch_in_place(sink, patch.c_str(), target.c_str()), FlowOutcome::failure);
  EXPECT_EQ(sink.lines.end()[-2], output_unwritten);
  EXPECT_TRUE(read_bytes(target) == old_content);
  EXPECT_TRUE(read_bytes(target + ".ktm") == content(100000, 3));
}

// A temporary file whose writer ended without removing it (killed, or the
// machine went down) is removed by the next run that writes in its folder;
// one that a running writer holds, and a user's files of near names, stay.
TEST_F(Faults, TemporaryFilesOfEndedRunsAreRemoved) {
  write_bytes(scratch / "old", old_content);
  ASSERT_TRUE(make_patch(patch, old_content, new_content));
  const char *left[] = {".kvt0a1b2c", ".kvtzzzzzz"};
  const char *kept[] = {".kvt0a1b2", ".kvt0a1b2cd", ".kvtABCDEF", "x.kvt0a1b2c", ".kvt0a-b2c"};
  for (const char *name : left) write_bytes(scratch / name, content(1000, 3));
  for (const char *name : kept) write_bytes(scratch / name, content(1000, 4));
  std::string live = scratch / ".kvtlive00";
  FileLock lock;
  bool name_taken = false;
  write_fault fault = write_fault::none;
  ASSERT_TRUE(create_locked_file(live.c_str(), lock, &name_taken, &fault));

  struct Case {
    const char *what;
    std::function<FlowOutcome(StrikingSink &)> run;
  } cases[] = {
      {"apply",
       [&](StrikingSink &sink) {
         return apply_patch(sink, patch.c_str(), (scratch / "old").c_str(),
                            (scratch / "out").c_str(), false);
       }},
      {"create",
       [&](StrikingSink &sink) {
         return create_patch(sink, (scratch / "made.kvt").c_str(), (scratch / "old").c_str(),
                             (scratch / "old").c_str());
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const char *name : left) write_bytes(scratch / name, content(1000, 3));
    StrikingSink sink;
    EXPECT_EQ(c.run(sink), FlowOutcome::success);
    for (const char *name : left) EXPECT_FALSE(fs::exists(scratch / name)) << name;
    for (const char *name : kept) EXPECT_TRUE(fs::exists(scratch / name)) << name;
    EXPECT_TRUE(fs::exists(live));
  }
  // Under Windows a removal that was let through happens once the last
  // handle is closed.
  unlock_file(lock);
  EXPECT_TRUE(fs::exists(live)) << "a live writer's file was removed";
  fs::remove(live);
}

// The ".ktm" file of a target that another run is writing now is left to it:
// the apply fails, and neither file is touched.
TEST_F(Faults, InPlaceTemporaryFileOfARunningApplyIsLeftAlone) {
  std::string target = scratch / "target", temporary = target + ".ktm";
  write_bytes(target, old_content);
  ASSERT_TRUE(make_patch(patch, old_content, new_content));
  write_bytes(temporary, content(1000, 3));
  FileLock lock;
  write_fault fault = write_fault::none;
  ASSERT_TRUE(lock_file(temporary.c_str(), lock, &fault));
  StrikingSink sink;
  EXPECT_EQ(apply_patch_in_place(sink, patch.c_str(), target.c_str()), FlowOutcome::failure);
  ASSERT_GE(sink.lines.size(), 2u);
  EXPECT_EQ(sink.lines[sink.lines.size() - 2], "Failed! Output file could not be written.");
  EXPECT_EQ(sink.lines.back(),
            "Another program holds the file open and keeps it from being written.");
  EXPECT_TRUE(read_bytes(target) == old_content);
  EXPECT_TRUE(read_bytes(temporary) == content(1000, 3));
  unlock_file(lock);
  fs::remove(temporary);
}

// Empty files are files: a patch is made from one and applied to one, both
// ways and in place.
TEST_F(Faults, EmptyFilesArePatchedLikeAnyOther) {
  std::string empty = scratch / "empty", full = scratch / "full";
  write_bytes(empty, "");
  write_bytes(full, new_content);
  struct Case {
    const char *what;
    std::string original, modified, source;
    Bytes expected;
  } cases[] = {
      {"grows from nothing", empty, full, empty, new_content},
      {"shrinks to nothing", full, empty, full, ""},
      {"nothing both ways", empty, empty, empty, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string target = scratch / "target", in_place_target = scratch / "in_place";
    StrikingSink create, apply, in_place;
    ASSERT_EQ(create_patch(create, patch.c_str(), c.original.c_str(), c.modified.c_str()),
              FlowOutcome::success);
    EXPECT_EQ(apply_patch(apply, patch.c_str(), c.source.c_str(), target.c_str(), false),
              FlowOutcome::success);
    EXPECT_TRUE(read_bytes(target) == c.expected);
    write_bytes(in_place_target, *read_bytes(c.source));
    FlowOutcome outcome = apply_patch_in_place(in_place, patch.c_str(), in_place_target.c_str());
    EXPECT_EQ(outcome, FlowOutcome::success);
    expect_truthful(outcome, in_place, in_place_target, std::nullopt, c.expected);
    fs::remove(target);
  }
}

// The largest file under 4 GiB, 4 GiB - 1 bytes, is read with its full size,
// in the 32-bit programs too: a patch for 3 and 4 bytes does not fit it.
TEST_F(Faults, LargestInputKeepsItsSize) {
  std::string largest = scratch / "largest", target = scratch / "target";
  ASSERT_TRUE(make_sparse(largest, 0xFFFFFFFFull));
  ASSERT_TRUE(make_patch(patch, "ABC", "ABCD"));
  StrikingSink sink;
  EXPECT_EQ(apply_patch(sink, patch.c_str(), largest.c_str(), target.c_str(), true),
            FlowOutcome::failure);
  EXPECT_EQ(sink.lines.back(), "Failed! Input file is invalid.");
  EXPECT_FALSE(fs::exists(target));

#ifndef _WIN32
  // A patch made from it records the full size: 4294967295 is 7F 7E 7E 7E 8E.
  std::string small = scratch / "small", made = scratch / "made.kvt";
  write_bytes(small, "abc");
  StrikingSink create;
  ASSERT_EQ(create_patch(create, made.c_str(), largest.c_str(), small.c_str()),
            FlowOutcome::success);
  std::optional<Bytes> bytes = read_bytes(made);
  ASSERT_TRUE(bytes && bytes->size() > 10);
  EXPECT_EQ(bytes->substr(4, 6), Bytes("\x7F\x7E\x7E\x7E\x8E\x83", 6));
#endif
}

// A patch of a few bytes may declare an output of any size: one larger than
// the free space of the target's disk is refused before anything is written,
// with the space needed and the space free.
TEST_F(Faults, AnOutputLargerThanTheFreeSpaceIsRefused) {
  // Magic, size A 3, size B 2^50 (a pebibyte), no hunk, and the trailer.
  write_bytes(patch, patch_of_sizes(3, 1ull << 50, {}, crc_abc, 0));
  std::string source = scratch / "source", target = scratch / "target";
  write_bytes(source, "ABC");

  for (bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "to a new file");
    StrikingSink sink;
    FlowOutcome outcome =
        in_place ? apply_patch_in_place(sink, patch.c_str(), source.c_str())
                 : apply_patch(sink, patch.c_str(), source.c_str(), target.c_str(), true);
    EXPECT_EQ(outcome, FlowOutcome::failure);
    ASSERT_GE(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines.end()[-2], "Failed! Output file could not be written.");
    const std::string line = sink.lines.back();
    const std::string need =
        "The output needs 1,125,899,906,842,624 bytes (1.0 PiB), but the disk has only ";
    EXPECT_EQ(line.rfind(need, 0), 0u) << line;
    // The free space in one unit: "384 KiB", "1.2 MiB", "12 GiB".
    std::string free_space = line.substr(std::min(need.size(), line.size()));
    EXPECT_TRUE(free_space.size() > 5 && free_space.find("iB free.") == free_space.size() - 8 &&
                free_space.find(',') == std::string::npos)
        << line;
    expect_truthful(outcome, sink, in_place ? source : target,
                    in_place ? std::optional<Bytes>("ABC") : std::nullopt, "");
  }
}

// Files of 4 GiB and more, and at the edge below: the patch records their
// sizes whole, applies both ways, and takes the other file of a size for
// what it is. The files are sparse; the outputs' zeros are not written.
TEST_F(Faults, FilesAroundAndAbove4GiBRoundTrip) {
#ifdef KVT_ASAN
  GTEST_SKIP() << "reading 18 GiB of zeros under AddressSanitizer takes too long";
#endif
  const unsigned long long gib = 1ull << 30;
  struct Pair {
    unsigned long long a_size, b_size;
    const char *sizes; // the two size fields as they are written
  } pairs[] = {
      {4 * gib - 1, 4 * gib + 1, "\x7F\x7E\x7E\x7E\x8E\x01\x7F\x7E\x7E\x8E"},
      {4 * gib, 5 * gib, "\x00\x7F\x7E\x7E\x8E\x00\x7F\x7E\x7E\x92"},
  };
  std::string a = scratch / "a", b = scratch / "b", out = scratch / "out";
  for (const Pair &pair : pairs) {
    SCOPED_TRACE(std::to_string(pair.a_size) + " and " + std::to_string(pair.b_size));
    // B is A with bytes changed near its start, and the end of the longer file set.
    ASSERT_TRUE(make_sparse(a, pair.a_size) && make_sparse(b, pair.b_size));
    {
      std::fstream edit(b, std::ios::in | std::ios::out | std::ios::binary);
      edit.seekp(100);
      edit.write("changed", 7);
      edit.seekp(std::streamoff(pair.b_size - 3));
      edit.write("end", 3);
    }
    StrikingSink create, forward, backward;
    ASSERT_EQ(create_patch(create, patch.c_str(), a.c_str(), b.c_str()), FlowOutcome::success);
    std::optional<Bytes> made = read_bytes(patch);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->substr(4, 10), Bytes(pair.sizes, 10));
    ASSERT_EQ(apply_patch(forward, patch.c_str(), a.c_str(), out.c_str(), false),
              FlowOutcome::success)
        << forward.lines.back();
    EXPECT_EQ(fs::file_size(out), pair.b_size);
    std::ifstream check(out, std::ios::binary);
    char bytes[8] = {};
    check.seekg(100).read(bytes, 7);
    EXPECT_EQ(std::string(bytes, 7), "changed");
    check.seekg(std::streamoff(pair.b_size - 3)).read(bytes, 3);
    EXPECT_EQ(std::string(bytes, 3), "end");
    check.close();
    ASSERT_EQ(apply_patch(backward, patch.c_str(), b.c_str(), out.c_str(), false),
              FlowOutcome::success);
    EXPECT_EQ(fs::file_size(out), pair.a_size);
    fs::remove(out);
  }
  // A file of A's size that is not A.
  std::fstream(a, std::ios::in | std::ios::out | std::ios::binary).write("x", 1);
  StrikingSink wrong;
  EXPECT_EQ(apply_patch(wrong, patch.c_str(), a.c_str(), out.c_str(), false), FlowOutcome::failure);
  EXPECT_EQ(wrong.lines.back(), "Failed! Input checksum is invalid.");
  EXPECT_FALSE(fs::exists(out));
}

#ifdef _WIN32

TEST_F(Faults, ReadOnlyTargetIsNotReplaced) {
  std::string target = scratch / "target";
  write_bytes(target, old_content);
  ASSERT_TRUE(make_patch(patch, old_content, new_content));
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
  StrikingSink sink;
  // Windows refuses to replace a read-only file; Wine replaces it. Either
  // way the verdict must say what happened.
  FlowOutcome outcome = apply_patch_in_place(sink, patch.c_str(), target.c_str());
  expect_truthful(outcome, sink, target, old_content, new_content);
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program holds the target open: reading only, so the patch applies
// but the target cannot be replaced; or writing, so it cannot even be read.
TEST_F(Faults, TargetHeldOpenByAnotherProgram) {
  std::string target = scratch / "target";
  ASSERT_TRUE(make_patch(patch, old_content, new_content));
  struct Case {
    DWORD access, share;
    std::vector<std::string> last_lines;
  } cases[] = {
      {GENERIC_READ,
       FILE_SHARE_READ,
       {"Failed! Target file could not be replaced.",
        "Another program holds the file open and keeps it from being written."}},
      {GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE,
       {"Failed! File cannot be read.",
        "Another program holds the file open and keeps it from being read."}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.last_lines[0]);
    write_bytes(target, old_content);
    HANDLE holder = CreateFileA(target.c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    StrikingSink sink;
    FlowOutcome outcome = apply_patch_in_place(sink, patch.c_str(), target.c_str());
    CloseHandle(holder);
    EXPECT_EQ(outcome, FlowOutcome::failure);
    ASSERT_GE(sink.lines.size(), c.last_lines.size());
    EXPECT_EQ(std::vector<std::string>(sink.lines.end() - c.last_lines.size(), sink.lines.end()),
              c.last_lines);
    expect_truthful(outcome, sink, target, old_content, new_content);
  }
}

#else

// The full device is reached through a link of the test's own, so that a
// fault that removes the output removes the link, not the device.
TEST_F(Faults, FullDeviceAsOutput) {
  write_bytes(scratch / "old", old_content);
  write_bytes(scratch / "new", new_content);
  ASSERT_TRUE(make_patch(patch, old_content, new_content));
  std::string full = scratch / "full";
  fs::create_symlink("/dev/full", full);
  StrikingSink apply, create;
  EXPECT_EQ(apply_patch(apply, patch.c_str(), (scratch / "old").c_str(), full.c_str(), false),
            FlowOutcome::failure);
  EXPECT_EQ(apply.lines.end()[-2], output_unwritten);
  EXPECT_EQ(apply.lines.back(), disk_full);
  EXPECT_EQ(
      create_patch(create, full.c_str(), (scratch / "old").c_str(), (scratch / "new").c_str()),
      FlowOutcome::failure);
  EXPECT_EQ(create.lines.end()[-2], patch_unwritable);
  EXPECT_EQ(create.lines.back(), disk_full);
  EXPECT_TRUE(fs::is_symlink(full));
}

// Another program shortens an input while the engine reads it: the flow ends
// with its failure line and the reason, and nothing appears under the
// output's name (a mapped input would have crashed the program here).
TEST_F(Faults, AnInputShortenedWhileReadIsNamed) {
  const Bytes large = content(24 << 20, 5), other = content(24 << 20, 6);
  std::string original = scratch / "original", modified = scratch / "modified";
  std::string made = scratch / "made.kvt", target = scratch / "target";
  struct Case {
    const char *what;
    std::function<FlowOutcome(StrikingSink &)> run;
    std::string output;
  } cases[] = {
      {"create",
       [&](StrikingSink &sink) {
         return create_patch(sink, made.c_str(), original.c_str(), modified.c_str());
       },
       made},
      {"apply",
       [&](StrikingSink &sink) {
         return apply_patch(sink, patch.c_str(), original.c_str(), target.c_str(), true);
       },
       target},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(original, large);
    write_bytes(modified, other);
    ASSERT_TRUE(make_patch(patch, large, other));
    StrikingSink sink;
    sink.trigger = "progress";
    sink.strike = [&] {
      std::string command = "truncate -s 1000 '" + original + "'";
      ASSERT_EQ(std::system(command.c_str()), 0);
    };
    EXPECT_EQ(c.run(sink), FlowOutcome::failure);
    EXPECT_TRUE(sink.struck);
    ASSERT_GE(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines.end()[-2], "Failed! File cannot be read.");
    EXPECT_EQ(sink.lines.back(),
              "The file became shorter while it was read: another program changed it.");
    EXPECT_FALSE(fs::exists(c.output));
    expect_no_temporary_file(scratch.path());
  }
}

// Another program holding the target open does not keep it from being
// replaced here; that program goes on reading the old content, whole.
TEST_F(Faults, TargetHeldOpenByAnotherProgram) {
  std::string target = scratch / "target";
  write_bytes(target, old_content);
  ASSERT_TRUE(make_patch(patch, old_content, new_content));
  FILE *holder = fopen(target.c_str(), "rb");
  ASSERT_NE(holder, nullptr);
  StrikingSink sink;
  FlowOutcome outcome = apply_patch_in_place(sink, patch.c_str(), target.c_str());
  expect_truthful(outcome, sink, target, old_content, new_content);
  Bytes seen(old_content.size() + 1, '\0');
  seen.resize(fread(&seen[0], 1, seen.size(), holder));
  fclose(holder);
  EXPECT_TRUE(seen == old_content);
}

#endif

// A small file system of its own, 16 KiB. Natively the test mounts it (root
// only); a Windows test finds it prepared in the folder KVT_SMALL_DISK names
// (scripts/test.d/faults.sh). Each test leaves it empty.
class SmallDisk : public Faults {
protected:
  void SetUp() override {
#ifdef _WIN32
    const char *prepared = getenv("KVT_SMALL_DISK");
    if (!prepared || !*prepared) GTEST_SKIP() << "no small disk prepared (KVT_SMALL_DISK)";
    disk = prepared;
#else
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    disk = scratch.path() / "disk";
    fs::create_directories(disk);
    if (mount("kvt-faults", disk.c_str(), "tmpfs", 0, "size=16k") != 0)
      GTEST_SKIP() << "tmpfs cannot be mounted here";
    mounted = true;
#endif
    ASSERT_TRUE(fs::is_empty(disk));
  }
  void TearDown() override {
    std::error_code error;
#ifdef _WIN32
    for (const auto &entry : fs::directory_iterator(disk, error)) fs::remove_all(entry, error);
#else
    if (mounted) umount2(disk.c_str(), MNT_DETACH);
#endif
  }
  std::string on_disk(const char *name) const {
    return (disk / name).string();
  }
  fs::path disk;
  bool mounted = false;
};

// The new content (12 KiB) does not fit beside the old (8 KiB).
TEST_F(SmallDisk, FillsUpDuringInPlaceApply) {
  std::string target = on_disk("target");
  write_bytes(target, old_content);
  ASSERT_TRUE(make_patch(patch, old_content, new_content));
  StrikingSink sink;
  FlowOutcome outcome = apply_patch_in_place(sink, patch.c_str(), target.c_str());
  EXPECT_EQ(outcome, FlowOutcome::failure);
  expect_truthful(outcome, sink, target, old_content, new_content);
}

TEST_F(SmallDisk, FillsUpWhileOutputOrPatchIsWritten) {
  Bytes large = content(20000, 4);
  std::string source = scratch / "source", modified = scratch / "modified";
  write_bytes(source, old_content);
  write_bytes(modified, large);
  ASSERT_TRUE(make_patch(patch, old_content, large));
  std::string target = on_disk("target"), made = on_disk("made.kvt");
  StrikingSink apply, create;
  FlowOutcome applied = apply_patch(apply, patch.c_str(), source.c_str(), target.c_str(), false);
  expect_truthful(applied, apply, target, std::nullopt, large);
  EXPECT_EQ(applied, FlowOutcome::failure);
  FlowOutcome created = create_patch(create, made.c_str(), source.c_str(), modified.c_str());
  EXPECT_EQ(created, FlowOutcome::failure);
  EXPECT_EQ(create.lines.end()[-2], patch_unwritable);
  EXPECT_EQ(create.lines.back(), disk_full);
  EXPECT_FALSE(fs::exists(made));
  EXPECT_TRUE(fs::is_empty(disk)) << "a partial file was left behind";
}

#ifndef _WIN32
// A device named as the output takes an output larger than the disk that
// holds its name (the small disk here; /dev is often a small one): the device
// is written, and the free space of that disk is not asked.
TEST_F(SmallDisk, ADeviceOnItTakesAnOutputLargerThanTheDisk) {
  Bytes large = content(40000, 4);
  std::string source = scratch / "source", null_device = on_disk("null");
  write_bytes(source, old_content);
  ASSERT_TRUE(make_patch(patch, old_content, large));
  ASSERT_EQ(mknod(null_device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  StrikingSink sink;
  EXPECT_EQ(apply_patch(sink, patch.c_str(), source.c_str(), null_device.c_str(), false),
            FlowOutcome::success)
      << sink.lines.back();
  EXPECT_TRUE(fs::is_character_file(null_device));
}
#endif

// Only the last, buffered block of a small output meets the full disk: the
// system's stream may report that only when asked to flush it.
TEST_F(SmallDisk, LastBufferedBlockDoesNotFit) {
  write_bytes(on_disk("ballast"), content(15 * 1024, 7));
  Bytes original = content(3000, 5), modified = content(3000, 6);
  std::string source = scratch / "source", other = scratch / "other";
  write_bytes(source, original);
  write_bytes(other, modified);
  ASSERT_TRUE(make_patch(patch, original, modified));
  std::string target = on_disk("target"), made = on_disk("made.kvt");
  StrikingSink apply, create;
  FlowOutcome applied = apply_patch(apply, patch.c_str(), source.c_str(), target.c_str(), false);
  EXPECT_EQ(applied, FlowOutcome::failure);
  expect_truthful(applied, apply, target, std::nullopt, modified);
  EXPECT_EQ(create_patch(create, made.c_str(), source.c_str(), other.c_str()),
            FlowOutcome::failure);
  EXPECT_EQ(create.lines.back(), disk_full);
  EXPECT_FALSE(fs::exists(made));
}

// A patch of several blocks, written beside the walk, meets the full disk.
TEST_F(SmallDisk, LargePatchDoesNotFit) {
  std::string original = scratch / "original", modified = scratch / "modified";
  write_bytes(original, content(300000, 8));
  write_bytes(modified, content(300000, 9));
  std::string made = on_disk("made.kvt");
  StrikingSink create;
  EXPECT_EQ(create_patch(create, made.c_str(), original.c_str(), modified.c_str()),
            FlowOutcome::failure);
  EXPECT_EQ(create.lines.end()[-2], patch_unwritable);
  EXPECT_EQ(create.lines.back(), disk_full);
  EXPECT_TRUE(fs::is_empty(disk)) << "a partial patch was left behind";
}

// An existing output or patch file that the new content does not fit beside
// keeps its old content.
TEST_F(SmallDisk, ExistingOutputSurvivesAFullDisk) {
  Bytes large = content(20000, 4);
  std::string source = scratch / "source", modified = scratch / "modified";
  std::string target = on_disk("target"), made = on_disk("made.kvt");
  write_bytes(source, old_content);
  write_bytes(modified, large);
  write_bytes(target, new_content);
  ASSERT_TRUE(make_patch(patch, old_content, large));
  StrikingSink apply;
  FlowOutcome applied = apply_patch(apply, patch.c_str(), source.c_str(), target.c_str(), false);
  EXPECT_EQ(applied, FlowOutcome::failure);
  expect_truthful(applied, apply, target, new_content, large);

  fs::remove(target);
  write_bytes(made, "an older patch");
  StrikingSink create;
  EXPECT_EQ(create_patch(create, made.c_str(), source.c_str(), modified.c_str()),
            FlowOutcome::failure);
  EXPECT_TRUE(read_bytes(made) == Bytes("an older patch"));
  EXPECT_FALSE(fs::exists(made + ".ktm"));
}

#ifndef _WIN32
// The new content would fit beside the old; the disk takes no file at all.
TEST_F(SmallDisk, ReadOnlyTargetIsNotReplaced) {
  std::string target = on_disk("target");
  const Bytes small = content(2048, 3);
  write_bytes(target, old_content);
  ASSERT_TRUE(make_patch(patch, old_content, small));
  ASSERT_EQ(mount("kvt-faults", disk.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=16k"), 0);
  StrikingSink sink;
  FlowOutcome outcome = apply_patch_in_place(sink, patch.c_str(), target.c_str());
  EXPECT_EQ(outcome, FlowOutcome::failure);
  expect_truthful(outcome, sink, target, old_content, small);
  EXPECT_EQ(sink.lines.back(), "The disk is read-only.");
}

#endif

} // namespace
