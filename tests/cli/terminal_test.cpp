// kvt with its standard error on a terminal, or on a pipe, while an operation
// runs longer than a second: the progress line, how it leaves the log, and
// that nothing of it reaches a pipe.
#include "tests/support/patch_bytes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct StalledRun {
  int status = -1;
  std::string out; // standard output; with a terminal, both streams in the order shown
  std::string err; // standard error on a pipe
  bool cued = false;
};

// Starts kvt with standard output and error on one pseudo-terminal, or each on
// a pipe. Once `cue` has appeared on standard output, it is stopped for 1.5 s,
// so that its operation runs longer than a second on any machine, `meanwhile`
// runs and `signal_when_cued`, unless 0, is sent (it arrives once kvt goes
// on); `signal_once_drawn`, unless 0, is sent when the progress line appears.
// Then all it prints is collected until it ends.
StalledRun run_stalled(
    const std::vector<std::string> &args, const std::string &cue, bool terminal,
    const std::function<void()> &meanwhile = [] {}, int signal_when_cued = 0,
    int signal_once_drawn = 0) {
  StalledRun run;
  int out[2], err[2] = {-1, -1};
  if (terminal) {
    if (openpty(&out[0], &out[1], nullptr, nullptr, nullptr) != 0) return run;
    termios raw;
    tcgetattr(out[1], &raw);
    cfmakeraw(&raw); // line ends as written
    tcsetattr(out[1], TCSANOW, &raw);
  } else if (pipe(out) != 0 || pipe(err) != 0) {
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, terminal ? out[1] : err[1], 2);
  std::vector<std::string> words = {KVT_TOOL};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  pid_t child;
  bool started = posix_spawn(&child, KVT_TOOL, &actions, nullptr, argv.data(), nullptr) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (!terminal) close(err[1]);
  if (started) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *texts[2] = {&run.out, &run.err};
    int open_fds = terminal ? 1 : 2;
    while (open_fds > 0) {
      if (poll(fds, terminal ? 1 : 2, -1) < 0) break;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !fds[i].revents) continue;
        char buffer[4096];
        ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        // A terminal whose other side is closed reports an error instead of its end.
        if (got <= 0) {
          fds[i].fd = -1;
          --open_fds;
          continue;
        }
        texts[i]->append(buffer, size_t(got));
      }
      if (!run.cued && run.out.find(cue) != std::string::npos) {
        run.cued = true;
        kill(child, SIGSTOP);
        meanwhile();
        if (signal_when_cued) kill(child, signal_when_cued);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        kill(child, SIGCONT);
      }
      if (run.cued && signal_once_drawn && run.out.find('\r') != std::string::npos) {
        kill(child, signal_once_drawn);
        signal_once_drawn = 0;
      }
    }
    int status;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  }
  close(out[0]);
  if (!terminal) close(err[0]);
  return run;
}

class KvtTerminalTest : public testing::Test {
protected:
  void SetUp() override {
    dir = fs::current_path() / "cli_work" /
          testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(dir.parent_path().parent_path());
    fs::remove_all(dir);
  }
  static void sparse(const char *name, uint64_t size) {
    std::ofstream(name, std::ios::binary).close();
    fs::resize_file(name, size);
  }
  fs::path dir;
};

// " 42 % done, 812.3 MiB/s": the share done, then the rate.
bool is_progress_text(const std::string &text) {
  const std::string share = " % done, ", unit = " MiB/s";
  if (text.size() < 3 + share.size() + 3 + unit.size()) return false;
  for (int i = 0; i < 3; ++i)
    if (text[i] != ' ' && !isdigit(static_cast<unsigned char>(text[i]))) return false;
  if (text.compare(3, share.size(), share) != 0) return false;
  if (text.compare(text.size() - unit.size(), unit.size(), unit) != 0) return false;
  std::string rate = text.substr(3 + share.size(), text.size() - 3 - share.size() - unit.size());
  size_t point = rate.find('.');
  if (point == 0 || point == std::string::npos || point + 2 != rate.size()) return false;
  rate.erase(point, 1);
  return rate.find_first_not_of("0123456789") == std::string::npos;
}

// True when `progress` is one progress line or more, each drawn from the
// start of the line over the one before, then spaces over the widest, with the
// cursor back at the start: the next line of the log begins on an empty line.
bool drawn_then_erased(const std::string &progress) {
  std::vector<std::string> pieces(1);
  for (char c : progress) {
    if (c == '\r')
      pieces.emplace_back();
    else
      pieces.back() += c;
  }
  if (pieces.size() < 4 || !pieces.front().empty() || !pieces.back().empty()) return false;
  const std::string &spaces = pieces[pieces.size() - 2];
  if (spaces.empty() || spaces.find_first_not_of(' ') != std::string::npos) return false;
  size_t widest = 0;
  for (size_t i = 1; i + 2 < pieces.size(); ++i) {
    std::string text = pieces[i].substr(0, pieces[i].find_last_not_of(' ') + 1);
    if (!is_progress_text(text)) return false;
    widest = std::max(widest, pieces[i].size());
  }
  return spaces.size() >= widest;
}

// Splits what a terminal was sent into the log and the part between the first
// and the last "\r", which the progress line takes.
void split(const std::string &shown, std::string &log, std::string &progress) {
  size_t first = shown.find('\r'), last = shown.rfind('\r');
  if (first == std::string::npos) {
    log = shown;
    progress.clear();
    return;
  }
  log = shown.substr(0, first) + shown.substr(last + 1);
  progress = shown.substr(first, last + 1 - first);
}

const char check_log[] = "Reading patch file 'p.kvt' ...\n"
                         "Reading file 'big' ...\n"
                         "'big' is the original: applying the patch gives the modified file.\n";

TEST_F(KvtTerminalTest, CheckShowsProgressOnATerminal) {
  sparse("big", gib);
  std::ofstream("p.kvt", std::ios::binary)
      << patch_of_sizes(gib, 3, {{0, "ABC"}}, crc_of_1_gib_zeros, crc_abc);
  StalledRun run = run_stalled({"check", "p.kvt", "big"}, "Reading patch file 'p.kvt' ...\n", true);
  ASSERT_TRUE(run.cued) << run.out;
  EXPECT_EQ(run.status, 0);
  std::string log, progress;
  split(run.out, log, progress);
  EXPECT_EQ(log, check_log);
  // Drawn while the file was read, and erased before the verdict.
  EXPECT_EQ(run.out.find('\r'), std::string(check_log).find("'big' is"));
  EXPECT_TRUE(drawn_then_erased(progress)) << progress;
}

// --quiet, and a pipe on standard error: the same log, and not a byte more.
TEST_F(KvtTerminalTest, NoProgressWhenQuietOrOnAPipe) {
  sparse("big", gib);
  std::ofstream("p.kvt", std::ios::binary)
      << patch_of_sizes(gib, 3, {{0, "ABC"}}, crc_of_1_gib_zeros, crc_abc);
  for (const char *quiet : {"-q", "--quiet"}) {
    StalledRun run =
        run_stalled({"check", quiet, "p.kvt", "big"}, "Reading patch file 'p.kvt' ...\n", true);
    EXPECT_TRUE(run.cued) << quiet;
    EXPECT_EQ(run.out, check_log) << quiet;
    EXPECT_EQ(run.status, 0) << quiet;
  }
  StalledRun piped =
      run_stalled({"check", "p.kvt", "big"}, "Reading patch file 'p.kvt' ...\n", false);
  EXPECT_TRUE(piped.cued);
  EXPECT_EQ(piped.out, check_log);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.status, 0);
}

// Another program shortens the file while it is read: its checksum would be
// of a file that never was, so nothing is judged.
TEST_F(KvtTerminalTest, CheckNoticesAFileShortenedWhileRead) {
  // Large enough to be still in reading when it is stopped.
  sparse("big", 16 * gib);
  std::ofstream("p.kvt", std::ios::binary) << patch_of_sizes(16 * gib, 3, {{0, "ABC"}}, 0, 0);
  StalledRun run = run_stalled({"check", "p.kvt", "big"}, "Reading file 'big' ...\n", false,
                               [] { fs::resize_file("big", 1 << 20); });
  EXPECT_TRUE(run.cued);
  EXPECT_EQ(run.out, "Reading patch file 'p.kvt' ...\n"
                     "Reading file 'big' ...\n"
                     "Failed! File cannot be read.\n"
                     "The file became shorter while it was read: another program changed it.\n");
  EXPECT_EQ(run.status, 1);
}

// The flows report their progress through kvt's sink: each flow's line is
// drawn while the engine runs and erased before the log goes on.
TEST_F(KvtTerminalTest, TheFlowsShowProgressOnATerminal) {
  sparse("a", gib / 2);
  sparse("b", gib / 2);
  const std::string estimate = " will take approximately 0 minute(s), 2 second(s).\n\n";
  const std::string applying = "Applying patch file 'p.kvt' ...\nReading file 'a' ...\n";
  // In order: the applying rows take the patch the first one makes.
  struct Case {
    std::vector<std::string> args;
    std::string cue, log;
  } cases[] = {
      {{"create", "p.kvt", "a", "b"},
       "Creating patch file 'p.kvt' ...",
       "Creating patch file 'p.kvt' ...\nReading file 'a' ...\nReading file 'b' ...\n"
       "Patch creation" +
           estimate +
           "Patch created successfully.\n"
           "Patch size: 26 bytes, less than 0.1 % of the larger file.\n"},
      {{"apply", "p.kvt", "a", "out"},
       "Applying patch file",
       applying + "Target file is 'out' ...\nPatch application" + estimate +
           "Patch applied successfully.\n"
           "The source was the original: the result is the modified file.\n"},
      {{"apply-in-place", "p.kvt", "a"},
       "Applying patch file",
       "To directly patch source file, a temporary file is being made.\n"
       "Upon successful patching, the target file will be replaced with this.\n\n" +
           applying + "Target file is 'a.ktm' ...\nPatch application" + estimate +
           "Patch applied successfully.\n\n"
           "Replacing output file with temporary file ...\nSuccess!\n"
           "The target was the original: it is now the modified file.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[0]);
    StalledRun run = run_stalled(c.args, c.cue, true);
    ASSERT_TRUE(run.cued) << run.out;
    EXPECT_EQ(run.status, 0);
    std::string log, progress;
    split(run.out, log, progress);
    EXPECT_EQ(log, c.log);
    EXPECT_TRUE(drawn_then_erased(progress)) << progress;
    // Erased before the verdict, the first line after the engine's work.
    EXPECT_EQ(run.out.find('\r'), log.find("Patch ", log.find(" second(s).")));
  }

  StalledRun piped =
      run_stalled({"create", "-f", "p.kvt", "a", "b"}, "Creating patch file 'p.kvt' ...", false);
  EXPECT_TRUE(piped.cued);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.status, 0);
}

// The temporary files of outputs in the folder.
std::vector<std::string> temporary_files() {
  std::vector<std::string> found;
  for (const auto &entry : fs::directory_iterator("."))
    if (entry.path().filename().string().rfind(".kvt", 0) == 0)
      found.push_back(entry.path().filename().string());
  return found;
}

// Ctrl-C while the progress line is drawn: the line is erased, one line says
// that nothing was written, and no temporary file stays.
TEST_F(KvtTerminalTest, InterruptErasesTheProgressLineAndSaysWhatIsLeft) {
  sparse("a", 16 * gib);
  sparse("b", 16 * gib);
  std::ofstream("p.kvt", std::ios::binary) << patch_of_sizes(16 * gib, 3, {{0, "ABC"}}, 0, 0);
  const std::string estimate = " will take approximately ";
  struct Case {
    std::vector<std::string> args;
    std::string cue, log, output;
  } cases[] = {
      {{"create", "new.kvt", "a", "b"},
       "Reading file 'b' ...\n",
       "Creating patch file 'new.kvt' ...\nReading file 'a' ...\nReading file 'b' ...\n",
       "new.kvt"},
      {{"apply", "p.kvt", "a", "out"},
       "Target file is 'out' ...\n",
       "Applying patch file 'p.kvt' ...\nReading file 'a' ...\nTarget file is 'out' ...\n",
       "out"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[0]);
    StalledRun run = run_stalled(
        c.args, c.cue, true, [] {}, 0, SIGINT);
    ASSERT_TRUE(run.cued) << run.out;
    EXPECT_EQ(run.status, 1);
    std::string log, progress;
    split(run.out, log, progress);
    ASSERT_EQ(log.rfind(c.log, 0), 0u) << log;
    // The estimate, then the line of the interrupt where the verdict would be.
    std::string rest = log.substr(c.log.size());
    EXPECT_NE(rest.find(estimate), std::string::npos) << rest;
    const std::string said = "\n\nInterrupted: nothing was written.\n";
    EXPECT_EQ(rest.substr(rest.find(" second(s).") + 11), said);
    EXPECT_TRUE(drawn_then_erased(progress)) << progress;
    EXPECT_FALSE(fs::exists(c.output));
    EXPECT_TRUE(temporary_files().empty());
  }
}

// An interrupt that comes while an in-place apply logs its verdict: the lines
// that announce the replacement are all true, or none of them is printed.
// Once the verdict is out the replacement goes through, and the line of the
// interrupt says so.
TEST_F(KvtTerminalTest, InPlaceInterruptedAtItsVerdictTellsTheTruth) {
  // Large enough that flushing the temporary file takes a while.
  std::string a(64 << 20, '\0'), b;
  for (size_t i = 0; i < a.size(); ++i) a[i] = char((i * 2654435761u) >> 13);
  b = a;
  b.replace(b.size() / 2, 7, "changed");
  std::ofstream("a", std::ios::binary) << a;
  std::ofstream("b", std::ios::binary) << b;
  ASSERT_EQ(run_stalled({"create", "-q", "p.kvt", "a", "b"}, "\x01", false).status, 0);
  std::ofstream("target", std::ios::binary) << a;
  StalledRun run = run_stalled(
      {"apply-in-place", "p.kvt", "target"}, "Patch applied successfully.\n", false, [] {}, SIGINT);
  ASSERT_TRUE(run.cued) << run.out;
  EXPECT_EQ(run.status, 1);
  std::ifstream in("target", std::ios::binary);
  std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(now == b) << "the target was not replaced";
  const std::string end = "Patch applied successfully.\n\n"
                          "Replacing output file with temporary file ...\nSuccess!\n"
                          "The target was the original: it is now the modified file.\n";
  ASSERT_GE(run.out.size(), end.size());
  EXPECT_EQ(run.out.substr(run.out.size() - end.size()), end);
  EXPECT_EQ(run.err, "Interrupted: the target was already replaced.\n");
  EXPECT_FALSE(fs::exists("target.ktm"));
}

} // namespace
