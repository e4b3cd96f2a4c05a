// kvt run as a process: killed at random moments, run after run, it leaves
// every file whole (old or new), and the next run, left to finish, succeeds;
// and its peak memory stays the same whatever the size of the files.
#include "fault_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>
#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

#ifdef _WIN32
const int hard_kill = 9;
#else
const int hard_kill = SIGKILL;
#endif

// kvt with its output thrown away, or natively kept in `log` (standard output)
// and `log` + ".err"; after `delay`, unless null, sent `signal` (under Windows
// every signal is a hard kill).
int run_kvt(const std::vector<std::string> &args, const Clock::duration *delay,
            int signal = hard_kill, uint64 *peak_memory = nullptr,
            const std::string *log = nullptr) {
#ifdef _WIN32
  char self[MAX_PATH];
  std::string path(self, GetModuleFileNameA(nullptr, self, MAX_PATH));
  std::string command = "\"" + path.substr(0, path.find_last_of("\\/") + 1) + KVT_TOOL_NAME + "\"";
  for (const std::string &arg : args) command += " \"" + arg + "\"";
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = nul;
  PROCESS_INFORMATION process = {};
  DWORD status = 255;
  // Right after a kill, Wine may refuse a new process for a moment.
  bool started = false;
  for (int attempt = 0; attempt < 20 && !started; ++attempt) {
    started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &process);
    if (!started) Sleep(50);
  }
  if (started) {
    if (delay) {
      (void)signal;
      (void)log;
      std::this_thread::sleep_for(*delay);
      TerminateProcess(process.hProcess, 137);
    }
    // The counters of a process that has ended are gone under Wine: they are
    // read while it runs, and their peak kept.
    if (peak_memory) *peak_memory = 0;
    while (WaitForSingleObject(process.hProcess, peak_memory ? 5 : INFINITE) == WAIT_TIMEOUT) {
      PROCESS_MEMORY_COUNTERS counters = {};
      counters.cb = sizeof counters;
      if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters))
        *peak_memory = std::max<uint64>(
            *peak_memory, std::max(counters.PeakPagefileUsage, counters.PagefileUsage));
    }
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  CloseHandle(nul);
  return int(status);
#else
  std::vector<std::string> copies(args);
  std::string tool = KVT_TOOL;
  std::vector<char *> argv{&tool[0]};
  for (std::string &arg : copies) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string err_log = log ? *log + ".err" : "/dev/null";
  posix_spawn_file_actions_addopen(&actions, 1, log ? log->c_str() : "/dev/null",
                                   O_WRONLY | O_CREAT | O_TRUNC, 0666);
  posix_spawn_file_actions_addopen(&actions, 2, err_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0666);
  pid_t child;
  int status = 255;
  if (posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), nullptr) == 0) {
    if (delay) {
      std::this_thread::sleep_for(*delay);
      kill(child, signal);
    }
    struct rusage usage = {};
    if (wait4(child, &status, 0, &usage) == child)
      status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (peak_memory) *peak_memory = uint64(usage.ru_maxrss) * 1024;
  }
  posix_spawn_file_actions_destroy(&actions);
  return status;
#endif
}

TEST(KillLoop, InPlaceApplyKilledAtRandomMoments) {
#ifdef _WIN32
  const int runs = 100; // every process start costs more under Wine
#else
  const int runs = 200;
#endif
  ScratchFolder scratch;
  std::string patch = scratch / "p.kvt", target = scratch / "target";
  const Bytes a = content(2 << 20, 1), b = content(2 << 20, 2);
  ASSERT_TRUE(make_patch(patch, a, b));
  write_bytes(target, a);

  // One undisturbed run tells how long a run takes; the kills fall anywhere in it.
  Clock::time_point start = Clock::now();
  ASSERT_EQ(run_kvt({"apply-in-place", patch, target}, nullptr), 0);
  Clock::duration whole = Clock::now() - start;
  ASSERT_TRUE(read_bytes(target) == b);

  std::mt19937 random(20261222);
  std::uniform_int_distribution<long long> moment(0, whole.count());
  int killed = 0, left_temporary = 0, flipped_before_kill = 0;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Bytes before = *read_bytes(target);
    Clock::duration delay(moment(random));
    if (run_kvt({"apply-in-place", patch, target}, &delay) != 0) ++killed;
    std::optional<Bytes> after = read_bytes(target);
    ASSERT_TRUE(after && (*after == a || *after == b)) << "the target is not whole";
    if (*after != before) ++flipped_before_kill;
    // What a killed run left under the temporary file's name cannot be told
    // from a user's file: the next run leaves it alone, the user removes it.
    if (fs::exists(target + ".ktm")) {
      ++left_temporary;
      ASSERT_EQ(run_kvt({"apply-in-place", patch, target}, nullptr), 1);
      ASSERT_TRUE(read_bytes(target) == *after);
      fs::remove(target + ".ktm");
    }

    Bytes expected = *after == a ? b : a;
    ASSERT_EQ(run_kvt({"apply-in-place", patch, target}, nullptr), 0);
    ASSERT_TRUE(read_bytes(target) == expected);
    ASSERT_FALSE(fs::exists(target + ".ktm"));
  }
  RecordProperty("killed", killed);
  RecordProperty("left_temporary", left_temporary);
  std::printf("%d runs: %d killed (%d left a temporary file), %d finished before the kill\n", runs,
              killed, left_temporary, flipped_before_kill);
  // The kills must have struck while the temporary file was being made.
  EXPECT_GT(left_temporary, 0);
}

#ifndef _WIN32
// Interrupted at random moments, an in-place apply logs the lines of the
// replacement only when it happens, leaves its target whole, and its last
// line tells what it left.
TEST(KillLoop, InPlaceApplyInterruptedAtRandomMoments) {
  ScratchFolder scratch;
  std::string patch = scratch / "p.kvt", target = scratch / "target", log = scratch / "log";
  const Bytes a = content(8 << 20, 1), b = content(8 << 20, 2);
  ASSERT_TRUE(make_patch(patch, a, b));
  write_bytes(target, a);
  Clock::time_point start = Clock::now();
  ASSERT_EQ(run_kvt({"apply-in-place", patch, target}, nullptr), 0);
  Clock::duration whole = Clock::now() - start;

  std::mt19937 random(20270102);
  std::uniform_int_distribution<long long> moment(0, whole.count());
  int replaced = 0, kept = 0;
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Bytes before = *read_bytes(target);
    Clock::duration delay(moment(random));
    int status = run_kvt({"apply-in-place", patch, target}, &delay, SIGINT, nullptr, &log);
    std::optional<Bytes> after = read_bytes(target);
    ASSERT_TRUE(after && (*after == a || *after == b)) << "the target is not whole";
    bool flipped = *after != before;
    std::string out = *read_bytes(log), err = *read_bytes(log + ".err");
    bool announced = out.find("Patch applied successfully.") != std::string::npos;
    EXPECT_EQ(announced, flipped) << out;
    EXPECT_EQ(out.find("Success!") != std::string::npos, flipped) << out;
    EXPECT_FALSE(fs::exists(target + ".ktm"));
    if (status == 0) {
      EXPECT_TRUE(flipped);
      continue;
    }
    flipped ? ++replaced : ++kept;
    // 128 + the signal: it came before kvt had begun, and it said nothing.
    if (status == 128 + SIGINT) {
      EXPECT_FALSE(flipped);
      EXPECT_EQ(out, "");
      continue;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, flipped ? "Interrupted: the target was already replaced.\n"
                           : "Interrupted: nothing was written.\n");
  }
  std::printf("40 runs: %d interrupted with the target as it was, %d after its replacement\n", kept,
              replaced);
  EXPECT_GT(kept, 0);
}
#endif

// The temporary files of outputs in a folder; removed when `clear`.
int temporary_files(const fs::path &folder, bool clear) {
  int found = 0;
  for (const auto &entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(".kvt", 0) != 0) continue;
    ++found;
    if (clear) fs::remove(entry.path());
  }
  return found;
}

// `kvt apply` and `kvt create` to a new name, stopped at random moments: the
// name holds nothing or the whole output, never a part of it. Interrupted
// (SIGINT, SIGTERM), kvt also removes its temporary file and exits with 1;
// killed hard, it may leave the temporary file, never more.
TEST(KillLoop, NewOutputsStoppedAtRandomMoments) {
  ScratchFolder scratch;
  std::string patch = scratch / "p.kvt", a_path = scratch / "a", b_path = scratch / "b";
  std::string output = scratch / "out";
  const Bytes a = content(8 << 20, 1), b = content(8 << 20, 2);
  write_bytes(a_path, a);
  write_bytes(b_path, b);
  ASSERT_TRUE(make_patch(patch, a, b));
  const Bytes patch_bytes = *read_bytes(patch);
  struct Command {
    const char *what;
    std::vector<std::string> args;
    const Bytes &whole;
  } commands[] = {
      {"apply", {"apply", patch, a_path, output}, b},
      {"create", {"create", output, a_path, b_path}, patch_bytes},
  };
#ifdef _WIN32
  const int signals[] = {hard_kill};
  const int runs = 30;
#else
  const int signals[] = {SIGKILL, SIGINT, SIGTERM};
  const int runs = 40;
#endif
  for (const Command &command : commands) {
    fs::remove(output);
    Clock::time_point start = Clock::now();
    ASSERT_EQ(run_kvt(command.args, nullptr), 0) << command.what;
    Clock::duration whole = Clock::now() - start;
    std::mt19937 random(20261222);
    std::uniform_int_distribution<long long> moment(0, whole.count());
    for (int signal : signals) {
      int stopped = 0, left = 0;
      for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(std::string(command.what) + ", signal " + std::to_string(signal) + ", run " +
                     std::to_string(run));
        fs::remove(output);
        Clock::duration delay(moment(random));
        int status = run_kvt(command.args, &delay, signal);
        std::optional<Bytes> now = read_bytes(output);
        ASSERT_TRUE(!now || *now == command.whole) << "a part of the output under its name";
        if (status == 0) {
          ASSERT_TRUE(now.has_value());
          continue;
        }
        ++stopped;
        int temporary = temporary_files(scratch.path(), true);
        left += temporary;
        if (signal != hard_kill) {
          // 128 + the signal: it arrived while kvt was starting, before it
          // had written anything.
          EXPECT_TRUE(status == 1 || status == 128 + signal) << status;
          EXPECT_EQ(temporary, 0) << "an interrupted kvt left its temporary file";
        }
      }
      std::printf("%s, signal %d: %d of %d runs stopped, %d temporary files left\n", command.what,
                  signal, stopped, runs, left);
      // Hard kills that left a temporary file struck while the output was written.
      if (signal == hard_kill) {
        EXPECT_GT(left, 0);
      }
    }
  }
}

// A writer killed hard leaves its temporary file, which the next run that
// writes in the folder removes. Natively a run stopped while it writes (so
// still alive) keeps its temporary file, and finishes its output when it goes on.
TEST(KillLoop, TheNextRunRemovesTheTemporaryFileOfAKilledOne) {
  ScratchFolder scratch;
  std::string patch = scratch / "p.kvt", a_path = scratch / "a", b_path = scratch / "b";
  std::string output = scratch / "out";
  const Bytes a = content(8 << 20, 1), b = content(8 << 20, 2);
  write_bytes(a_path, a);
  write_bytes(b_path, b);
  ASSERT_TRUE(make_patch(patch, a, b));
  std::vector<std::string> create = {"create", output, a_path, b_path};
  Clock::time_point start = Clock::now();
  ASSERT_EQ(run_kvt(create, nullptr), 0);
  Clock::duration whole = Clock::now() - start;
  std::mt19937 random(20270102);
  std::uniform_int_distribution<long long> moment(whole.count() / 4, whole.count());
  for (int run = 0; run < 40 && temporary_files(scratch.path(), false) == 0; ++run) {
    fs::remove(output);
    Clock::duration delay(moment(random));
    run_kvt(create, &delay);
  }
  ASSERT_EQ(temporary_files(scratch.path(), false), 1) << "no kill left a temporary file";
  std::string stale;
  for (const auto &entry : fs::directory_iterator(scratch.path()))
    if (entry.path().filename().string().rfind(".kvt", 0) == 0) stale = entry.path().string();

#ifndef _WIN32
  // A create of two large files, stopped once its temporary file is there.
  std::string big_a = scratch / "big_a", big_b = scratch / "big_b", live_patch = scratch / "l.kvt";
  ASSERT_TRUE(make_sparse(big_a, 4ull << 30) && make_sparse(big_b, 4ull << 30));
  std::string tool = KVT_TOOL, command = "create";
  std::vector<char *> argv{&tool[0], &command[0], &live_patch[0], &big_a[0], &big_b[0], nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t live;
  ASSERT_EQ(posix_spawn(&live, tool.c_str(), &actions, nullptr, argv.data(), nullptr), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Its reserve removes the stale file first: that is the next run here.
  Clock::time_point waited = Clock::now();
  while (fs::exists(stale) || temporary_files(scratch.path(), false) == 0) {
    ASSERT_LT(Clock::now() - waited, std::chrono::seconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(live, SIGSTOP);
  EXPECT_EQ(temporary_files(scratch.path(), false), 1);
  // The next run passes over the live one's file.
  fs::remove(output);
  EXPECT_EQ(run_kvt({"apply", patch, a_path, output}, nullptr), 0);
  EXPECT_EQ(temporary_files(scratch.path(), false), 1) << "a live writer's file was removed";
  kill(live, SIGCONT);
  int status = -1;
  waitpid(live, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(live_patch));
#else
  fs::remove(output);
  EXPECT_EQ(run_kvt({"apply", patch, a_path, output}, nullptr), 0);
  EXPECT_FALSE(fs::exists(stale));
#endif
  EXPECT_EQ(temporary_files(scratch.path(), false), 0);
  EXPECT_TRUE(read_bytes(output) == b);
}

// Create and apply (both ways) of files of 16 MiB and of 5 GiB (sparse) take the same
// memory, a few mebibytes of buffers beside the program: peak private memory
// (Windows) or resident memory (natively) under 64 MiB.
TEST(ToolMemory, BoundedWhateverTheFileSize) {
  ScratchFolder scratch;
  std::string a = scratch / "a", b = scratch / "b", patch = scratch / "p.kvt";
  std::string out = scratch / "out";
  uint64 peaks[2][2] = {};
  const unsigned long long sizes[] = {16ull << 20, 5ull << 30};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(sizes[i]);
    fs::remove(patch);
    fs::remove(out);
    ASSERT_TRUE(make_sparse(a, sizes[i]) && make_sparse(b, sizes[i] + 1000));
    std::fstream(b, std::ios::in | std::ios::out | std::ios::binary).write("changed", 7);
    ASSERT_EQ(run_kvt({"create", patch, a, b}, nullptr, hard_kill, &peaks[i][0]), 0);
    ASSERT_EQ(run_kvt({"apply", patch, a, out}, nullptr, hard_kill, &peaks[i][1]), 0);
    EXPECT_EQ(fs::file_size(out), sizes[i] + 1000);
    // And back: the patch turns the modified file into the original.
    fs::remove(out);
    ASSERT_EQ(run_kvt({"apply", patch, b, out}, nullptr), 0);
    EXPECT_EQ(fs::file_size(out), sizes[i]);
  }
  std::printf("peak memory, 16 MiB / 5 GiB: create %llu / %llu KiB, apply %llu / %llu KiB\n",
              static_cast<unsigned long long>(peaks[0][0] >> 10),
              static_cast<unsigned long long>(peaks[1][0] >> 10),
              static_cast<unsigned long long>(peaks[0][1] >> 10),
              static_cast<unsigned long long>(peaks[1][1] >> 10));
  for (int operation = 0; operation < 2; ++operation) {
    EXPECT_GT(peaks[1][operation], 0u);
    EXPECT_LT(peaks[1][operation], 64ull << 20);
    // Flat: the large files take at most 4 MiB more than the small ones.
    EXPECT_LT(peaks[1][operation], peaks[0][operation] + (4ull << 20));
  }
}

} // namespace
