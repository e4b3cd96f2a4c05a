// kvt as a user meets it: each command's full log, the files it leaves on disk
// and its exit status.
#include "engine/stream_apply.h"
#include "flows/exit_status.h"
#include "flows/flows.h"
#include "run_tool.h"
#include "tests/support/patch_bytes.h"
#include "tests/support/verdict_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// The patch from "ABC" to "ABD": one hunk, then the checksums of A, of B and of the patch.
const std::string abc_to_abd("KVT1\x83\x83\x82\x07\x00"
                             "\x48\x03\x83\xA3\xEB\x96\xE7\x3D\x1A\x0D\xFB\x9A",
                             21);

std::string text_of(const Lines &lines) {
  std::string text;
  for (const std::string &line : lines) text += line + "\n";
  return text;
}

Lines operator+(Lines head, const Lines &tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

Lines create_lines(const std::string &patch, const std::string &original,
                   const std::string &modified) {
  return {"Creating patch file '" + patch + "' ...", "Reading file '" + original + "' ...",
          "Reading file '" + modified + "' ...",
          "Patch creation will take approximately 0 minute(s), 0 second(s).", ""};
}

Lines apply_lines(const std::string &patch, const std::string &source, const std::string &target) {
  return {"Applying patch file '" + patch + "' ...", "Reading file '" + source + "' ...",
          "Target file is '" + target + "' ...",
          "Patch application will take approximately 0 minute(s), 0 second(s).", ""};
}

// The last lines of an applied patch's log: which way the patch went.
const char from_original[] = "The source was the original: the result is the modified file.";
const char from_modified[] = "The source was the modified file: the result is the original.";
const char bypassed_from_original[] =
    "The source was taken for the original: the result stands for the modified file.";
const char bypassed_from_modified[] =
    "The source was taken for the modified file: the result stands for the original.";
const char target_was_original[] = "The target was the original: it is now the modified file.";
const char target_was_modified[] = "The target was the modified file: it is now the original.";

// The last line of a create whose patch is not smaller than the modified file.
const char send_modified[] =
    "The patch is not smaller than the modified file: send the modified file itself instead.";

// The lines after a failed write: the failure and its cause.
const char no_folder[] = "The folder to write in does not exist.";
const char is_folder[] = "That is the name of a folder, not of a file.";
const char disk_full[] = "The disk is full, or the disk quota is used up.";
const char patch_names_an_input[] =
    "The patch file names one of the inputs (the original or the modified file): choose another "
    "name.";
const char target_names_an_input[] =
    "The output file names one of the inputs (the source or the patch): choose another name.";

const Lines in_place_opening = {
    "To directly patch source file, a temporary file is being made.",
    "Upon successful patching, the target file will be replaced with this.", ""};

class KvtTest : public testing::Test {
protected:
  void SetUp() override {
    dir = fs::current_path() / "cli_work" /
          testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    write("a", "ABC");
    write("b", "ABD");
  }
  void TearDown() override {
    fs::current_path(dir.parent_path().parent_path());
    fs::remove_all(dir);
  }

  static void write(const std::string &name, const std::string &content) {
    std::ofstream(name, std::ios::binary) << content;
  }
  static std::string read(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Runs kvt and checks its whole output and its exit status.
  static void expect_run(const Lines &args, const Lines &log, int status,
                         const std::string &err = "") {
    ToolRun run = run_kvt(args);
    EXPECT_EQ(run.out, text_of(log));
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.status, status);
  }

  fs::path dir;
};

TEST_F(KvtTest, CreateWritesThePatch) {
  expect_run({"create", "p.kvt", "a", "b"},
             create_lines("p.kvt", "a", "b") +
                 Lines{"Patch created successfully.",
                       "Patch size: 21 bytes, 700.0 % of the larger file.", send_modified},
             0);
  EXPECT_EQ(read("p.kvt"), abc_to_abd);
}

// The share is of the larger file, rounded to tenths; the advice to send the
// modified file comes from its size on, for a file that has any bytes.
TEST_F(KvtTest, CreateTellsThePatchSize) {
  const std::string x41(41, 'x'), x100000(100000, 'x');
  struct Case {
    std::string original, modified;
    uint64_t patch_size;
    std::string line;
    bool send_modified;
  } cases[] = {
      {x41, "y" + x41.substr(1), 21, "21 bytes, 51.2 % of the larger file.", false},
      {x41 + "x", "y" + x41, 21, "21 bytes, 50.0 % of the larger file.", false},
      {x41, x41 + "y", 21, "21 bytes, 50.0 % of the larger file.", false},
      {x100000, x100000.substr(1) + "y", 27, "27 bytes, less than 0.1 % of the larger file.",
       false},
      {"", "ABD", 23, "23 bytes, 766.7 % of the larger file.", true},
      {"ABD", "", 23, "23 bytes, 766.7 % of the larger file.", false},
      {std::string(21, 'x'), std::string(20, 'x') + "y", 21,
       "21 bytes, 100.0 % of the larger file.", true},
      {"", "", 18, "18 bytes; both files are empty.", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    write("o", c.original);
    write("m", c.modified);
    fs::remove("p.kvt");
    Lines log = create_lines("p.kvt", "o", "m") +
                Lines{"Patch created successfully.", "Patch size: " + c.line};
    if (c.send_modified) log.push_back(send_modified);
    expect_run({"create", "p.kvt", "o", "m"}, log, 0);
    EXPECT_EQ(fs::file_size("p.kvt"), c.patch_size);
  }
}

TEST_F(KvtTest, CreateFailsWithoutWriting) {
  const std::string unwritable = "Failed! Patch file could not be opened for writing.";
  struct Case {
    Lines args;
    Lines log;
    std::string no_file;
  } cases[] = {
      {{"create", "p.kvt", "missing", "b"},
       {"Creating patch file 'p.kvt' ...", "Reading file 'missing' ...",
        "Failed! File cannot be read.", "There is no file of that name."},
       "p.kvt"},
      {{"create", "p.kvt", "a", "missing"},
       {"Creating patch file 'p.kvt' ...", "Reading file 'a' ...", "Reading file 'missing' ...",
        "Failed! File cannot be read.", "There is no file of that name."},
       "p.kvt"},
      {{"create", "nowhere/p.kvt", "a", "b"},
       create_lines("nowhere/p.kvt", "a", "b") + Lines{unwritable, no_folder},
       "nowhere"},
      // The patch named like an input under another spelling, replacing allowed:
      // the input stays as it was.
      {{"create", "-f", "./a", "a", "b"},
       create_lines("./a", "a", "b") + Lines{unwritable, patch_names_an_input},
       "p.kvt"},
#ifndef _WIN32
      // Every write fails, as on a full disk; the device itself stays.
      {{"create", "-f", "/dev/full", "a", "b"},
       create_lines("/dev/full", "a", "b") + Lines{unwritable, disk_full},
       "p.kvt"},
#endif
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(text_of(c.args));
    expect_run(c.args, c.log, 1);
    EXPECT_FALSE(fs::exists(c.no_file));
    EXPECT_EQ(read("a"), "ABC");
  }
#ifndef _WIN32
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
#endif
}

TEST_F(KvtTest, ApplyWorksBothWays) {
  write("p.kvt", abc_to_abd);
  expect_run({"apply", "p.kvt", "a", "out"},
             apply_lines("p.kvt", "a", "out") + Lines{"Patch applied successfully.", from_original},
             0);
  EXPECT_EQ(read("out"), "ABD");
  expect_run(
      {"apply", "p.kvt", "b", "back"},
      apply_lines("p.kvt", "b", "back") + Lines{"Patch applied successfully.", from_modified}, 0);
  EXPECT_EQ(read("back"), "ABC");
}

// The lines a flow logs, as the status window shows them.
class LogSink : public FlowSink {
public:
  void begin(const char *) override {}
  void log_line(const char *text) override { lines.push_back(text); }
  void finish() override {}
  Lines lines;
};

// Bytes of no pattern, the same on every run.
std::string noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char &byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = char(seed >> 24);
  }
  return bytes;
}

// kvt prints the flows' lines and none of its own: for each operation its
// output is the status window's log without the line that warns of a window
// not answering, whichever lines the flow gives after its verdict.
TEST_F(KvtTest, PrintsTheLinesOfTheFlows) {
  const std::string base = noise(64 << 10, 1);
  std::string edited = base;
  for (size_t at = 1000; at < base.size(); at += 9000) edited[at] ^= 0x5A;
  const std::string shifted = base.substr(0, 32768) + noise(16, 2) + base.substr(32768);
  const std::string other = noise(base.size(), 3);
  write("base", base);
  write("edited", edited);
  write("shifted", shifted);
  write("appended", base + noise(8192, 4));
  write("other", other);
  struct Case {
    Lines args;         // kvt's, without -f
    std::string target; // the content of "target" before each run, for apply-in-place
  } cases[] = {
      {{"create", "edited.kvt", "base", "edited"}, ""},
      {{"create", "shifted.kvt", "base", "shifted"}, ""},
      {{"create", "appended.kvt", "base", "appended"}, ""},
      {{"apply", "edited.kvt", "base", "out"}, ""},
      {{"apply", "edited.kvt", "edited", "out"}, ""},
      {{"apply-in-place", "edited.kvt", "target"}, base},
      {{"apply-in-place", "edited.kvt", "target"}, edited},
      {{"apply", "--bypass", "edited.kvt", "other", "out"}, ""},
      {{"apply", "shifted.kvt", "other", "out"}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(text_of(c.args));
    const std::string &command = c.args[0];
    const bool bypass = c.args[1] == "--bypass";
    const Lines files(c.args.begin() + (bypass ? 2 : 1), c.args.end());
    write("target", c.target);
    LogSink sink;
    FlowOutcome outcome;
    if (command == "create")
      outcome = create_patch(sink, files[0].c_str(), files[1].c_str(), files[2].c_str());
    else if (command == "apply")
      outcome = apply_patch(sink, files[0].c_str(), files[1].c_str(), files[2].c_str(), bypass);
    else
      outcome = apply_patch_in_place(sink, files[0].c_str(), files[1].c_str());
    const std::string patience =
        "Please be patient ... UI will not be responsive during this time.";
    Lines log;
    for (const std::string &line : sink.lines)
      if (line != patience) log.push_back(line);
    EXPECT_EQ(log.size() + 1, sink.lines.size()); // the window's line, once

    write("target", c.target);
    Lines args = c.args;
    if (command != "apply-in-place") args.insert(args.begin() + 1, "-f");
    expect_run(args, log, exit_status(outcome));
  }
}

std::string damaged(std::string patch, size_t at, char value) {
  patch[at] = value;
  return patch;
}

// The verdicts on a patch that does not fit, with and without --bypass. Only the
// input and output checksums can be bypassed, and only then is an output written;
// the direction the patch was taken in follows the verdict.
TEST_F(KvtTest, ApplyVerdicts) {
  write("xyz", "XYZ");
  write("abcd", "ABCD");
  write("empty", "");
  // The hunk's data byte changed and the patch's own checksum made to fit again.
  const std::string resealed_hunk = damaged(abc_to_abd, 7, 0x05).substr(0, 17) + "\x27\xDD\x0E\x9E";
  const char bad_patch[] = "Failed! Patch file is invalid.";
  const char bad_input[] = "Failed! Input file is invalid.";
  const char bad_checksum[] = "Failed! Patch checksum is invalid.";
  struct Case {
    const char *what;
    std::string patch;
    const char *source;
    const char *strict, *bypassed; // the verdict without and with --bypass
    const char *direction;         // with --bypass, after a warning
  } cases[] = {
      {"patch for another file", abc_to_abd, "xyz", "Failed! Input checksum is invalid.",
       "Warning! Input checksum is invalid, output file may be corrupt.", bypassed_from_modified},
      {"hunk changed, patch checksum fits", resealed_hunk, "a",
       "Failed! Output checksum is invalid.",
       "Warning! Output checksum is invalid, output file may be corrupt.", bypassed_from_original},
      {"damaged hunk", damaged(abc_to_abd, 7, 0x05), "a", bad_checksum, bad_checksum, ""},
      {"damaged patch checksum", damaged(abc_to_abd, 20, 0x00), "a", bad_checksum, bad_checksum,
       ""},
      {"input of neither size", abc_to_abd, "abcd", bad_input, bad_input, ""},
      {"empty input", abc_to_abd, "empty", bad_input, bad_input, ""},
      {"bad magic", damaged(abc_to_abd, 3, '2'), "a", bad_patch, bad_patch, ""},
      {"17 bytes", abc_to_abd.substr(0, 17), "a", bad_patch, bad_patch, ""},
      {"hunk running into the checksums", damaged(abc_to_abd, 8, 0x01), "a", bad_patch, bad_patch,
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write("p.kvt", c.patch);
    expect_run({"apply", "p.kvt", c.source, "out"},
               apply_lines("p.kvt", c.source, "out") + Lines{c.strict}, 1);
    EXPECT_FALSE(fs::exists("out"));
    bool warns = *c.direction != 0;
    Lines bypassed = apply_lines("p.kvt", c.source, "out") + Lines{c.bypassed};
    if (warns) bypassed.push_back(c.direction);
    expect_run({"apply", "--bypass", "p.kvt", c.source, "out"}, bypassed, warns ? 3 : 1);
    EXPECT_EQ(fs::exists("out"), warns);
    fs::remove("out");
  }
}

TEST_F(KvtTest, ApplyRefusesBeforeReading) {
  write("p.kvt", abc_to_abd);
  struct Case {
    Lines args;
    Lines log;
    int status;
    std::string err;
  } cases[] = {
      // A source named as its target asks for kvt's other command.
      {{"apply", "p.kvt", "a", "a"},
       {},
       2,
       "kvt: the source and the target are both 'a'; to patch that file itself, use 'kvt "
       "apply-in-place PATCH TARGET'\nusage: kvt apply-in-place [-f] [-q] PATCH TARGET\n"},
      {{"apply", "missing", "a", "out"},
       {"Applying patch file 'missing' ...", "Failed! File cannot be read.",
        "There is no file of that name."},
       1,
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[2] + " " + c.args[3]);
    expect_run(c.args, c.log, c.status, c.err);
    EXPECT_FALSE(fs::exists("out"));
    EXPECT_EQ(read("a"), "ABC");
  }
}

// An output that cannot be written whole is reported, never as success, and
// costs no input its content.
TEST_F(KvtTest, ApplyReportsAnOutputThatCannotBeWritten) {
  write("p.kvt", abc_to_abd);
  std::vector<std::pair<std::string, const char *>> targets = {{"nowhere/out", no_folder},
                                                               {"./a", target_names_an_input},
                                                               {"./p.kvt", target_names_an_input}};
#ifndef _WIN32
  targets.push_back({"/dev/full", disk_full}); // every write fails: the disk is full
#endif
  for (const auto &[target, cause] : targets) {
    SCOPED_TRACE(target);
    expect_run({"apply", "--force", "p.kvt", "a", target},
               apply_lines("p.kvt", "a", target) +
                   Lines{"Failed! Output file could not be written.", cause},
               1);
    EXPECT_EQ(read("a"), "ABC");
    EXPECT_EQ(read("p.kvt"), abc_to_abd);
  }
  EXPECT_FALSE(fs::exists("nowhere"));
#ifndef _WIN32
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
#endif
}

// Applied in place twice, a patch takes the target there and back, and says which way each time.
TEST_F(KvtTest, ApplyInPlaceReplacesTheTarget) {
  write("p.kvt", abc_to_abd);
#ifndef _WIN32
  chmod("a", 0751);
#endif
  const Lines replaced = {"Patch applied successfully.", "",
                          "Replacing output file with temporary file ...", "Success!"};
  expect_run({"apply-in-place", "p.kvt", "a"},
             in_place_opening + apply_lines("p.kvt", "a", "a.ktm") + replaced +
                 Lines{target_was_original},
             0);
  EXPECT_EQ(read("a"), "ABD");
  EXPECT_FALSE(fs::exists("a.ktm"));
#ifndef _WIN32
  struct stat info;
  ASSERT_EQ(stat("a", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0751u); // an executable stays one
#endif
  expect_run({"apply-in-place", "p.kvt", "a"},
             in_place_opening + apply_lines("p.kvt", "a", "a.ktm") + replaced +
                 Lines{target_was_modified},
             0);
  EXPECT_EQ(read("a"), "ABC");
}

TEST_F(KvtTest, ApplyInPlaceLeavesTheTargetOnFailure) {
  write("p.kvt", abc_to_abd);
  write("xyz", "XYZ");
  expect_run({"apply-in-place", "p.kvt", "xyz"},
             in_place_opening + apply_lines("p.kvt", "xyz", "xyz.ktm") +
                 Lines{"Failed! Input checksum is invalid."},
             1);
  EXPECT_EQ(read("xyz"), "XYZ");
  EXPECT_FALSE(fs::exists("xyz.ktm"));

  fs::create_directory("a.ktm"); // the temporary file cannot be made
  expect_run({"apply-in-place", "p.kvt", "a"},
             in_place_opening + apply_lines("p.kvt", "a", "a.ktm") +
                 Lines{"Failed! Output file could not be written.", is_folder},
             1);
  EXPECT_EQ(read("a"), "ABC");
  EXPECT_TRUE(fs::is_directory("a.ktm"));
}

// A target the user made read-only is refused, before anything is read or
// logged, unless -f allows replacing it; replaced, it stays read-only.
TEST_F(KvtTest, ApplyInPlaceReplacesAReadOnlyTargetOnlyWhenForced) {
  write("p.kvt", abc_to_abd);
  const fs::perms writable =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions("a", writable, fs::perm_options::remove);
  expect_run({"apply-in-place", "p.kvt", "a"}, {}, 2,
             "kvt: the target 'a' is read-only; -f replaces it\n"
             "usage: kvt apply-in-place [-f] [-q] PATCH TARGET\n");
  EXPECT_EQ(read("a"), "ABC");
  for (const char *force : {"-f", "--force"}) {
    SCOPED_TRACE(force);
    std::string before = read("a");
    expect_run({"apply-in-place", force, "p.kvt", "a"},
               in_place_opening + apply_lines("p.kvt", "a", "a.ktm") +
                   Lines{"Patch applied successfully.", "",
                         "Replacing output file with temporary file ...", "Success!",
                         before == "ABC" ? target_was_original : target_was_modified},
               0);
    EXPECT_EQ(read("a"), before == "ABC" ? "ABD" : "ABC");
    EXPECT_EQ(fs::status("a").permissions() & writable, fs::perms::none);
    EXPECT_FALSE(fs::exists("a.ktm"));
  }
  fs::permissions("a", fs::perms::owner_write, fs::perm_options::add);
}

// A target replaced by moving a new file over its name: its other names
// (hard links) keep the old content, and a line says so before the move.
TEST_F(KvtTest, OtherNamesOfAReplacedTargetKeepTheOldContent) {
  write("p.kvt", abc_to_abd);
  const char note[] = "The file has other names (hard links); they keep the old content.";
  fs::create_hard_link("a", "a-too");
  expect_run({"apply-in-place", "p.kvt", "a"},
             in_place_opening + apply_lines("p.kvt", "a", "a.ktm") +
                 Lines{"Patch applied successfully.", "",
                       "Replacing output file with temporary file ...", note, "Success!",
                       target_was_original},
             0);
  EXPECT_EQ(read("a"), "ABD");
  EXPECT_EQ(read("a-too"), "ABC");

  fs::create_hard_link("b", "b-too");
  expect_run({"apply", "-f", "p.kvt", "a", "b"},
             apply_lines("p.kvt", "a", "b") +
                 Lines{note, "Patch applied successfully.", from_modified},
             0);
  EXPECT_EQ(read("b"), "ABC");
  EXPECT_EQ(read("b-too"), "ABD");

  fs::create_hard_link("p.kvt", "p-too.kvt");
  write("c", "ABD");
  expect_run({"create", "-f", "p.kvt", "c", "b"},
             create_lines("p.kvt", "c", "b") +
                 Lines{note, "Patch created successfully.",
                       "Patch size: 21 bytes, 700.0 % of the larger file.", send_modified},
             0);
  EXPECT_NE(read("p.kvt"), abc_to_abd);
  EXPECT_EQ(read("p-too.kvt"), abc_to_abd);
}

#ifdef _WIN32
// Another program holds the target open without sharing its deletion.
TEST_F(KvtTest, ApplyInPlaceKeepsATargetThatCannotBeReplaced) {
  write("p.kvt", abc_to_abd);
  HANDLE holder = CreateFileA("a", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  expect_run({"apply-in-place", "p.kvt", "a"},
             in_place_opening + apply_lines("p.kvt", "a", "a.ktm") +
                 Lines{"Patch applied successfully.", "",
                       "Replacing output file with temporary file ...",
                       "Failed! Target file could not be replaced.",
                       "Another program holds the file open and keeps it from being written."},
             1);
  CloseHandle(holder);
  EXPECT_EQ(read("a"), "ABC");
  EXPECT_FALSE(fs::exists("a.ktm"));
}
#else
// A target whose name is longer than the status window's edit boxes hold: its
// temporary file is "<target>.ktm" in full, not a shortened name of another file.
TEST_F(KvtTest, ApplyInPlaceOnALongPath) {
  write("p.kvt", abc_to_abd);
  std::string folder(200, 'd'), target = folder + "/" + std::string(64, 't');
  fs::create_directory(folder);
  write(target, "ABC");
  // Where a 267-byte buffer would cut "<target>.ktm" short.
  write(target + ".k", "someone else's file");
  ToolRun run = run_kvt({"apply-in-place", "p.kvt", target});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read(target), "ABD");
  EXPECT_EQ(read(target + ".k"), "someone else's file");
  EXPECT_FALSE(fs::exists(target + ".ktm"));
}
#endif

// A usage error names the word at fault and where to read more; one within a
// command shows that command's usage. Nothing runs and nothing is written.
TEST_F(KvtTest, WrongUsage) {
  const std::string general = "Try 'kvt --help'.\n";
  const std::string create = "usage: kvt create [-f] [-q] PATCH ORIGINAL MODIFIED\n"
                             "Try 'kvt create --help'.\n";
  const std::string apply = "usage: kvt apply [-f] [-q] [--bypass] PATCH SOURCE TARGET\n"
                            "Try 'kvt apply --help'.\n";
  const std::string in_place = "usage: kvt apply-in-place [-f] [-q] PATCH TARGET\n"
                               "Try 'kvt apply-in-place --help'.\n";
  const std::string check = "usage: kvt check [-q] PATCH FILE\n"
                            "Try 'kvt check --help'.\n";
  struct Case {
    Lines args;
    std::string err;
  } cases[] = {
      {{"frobnicate", "p.kvt", "a", "b"}, "kvt: unknown command 'frobnicate'\n" + general},
      {{"--bypas"}, "kvt: unknown option '--bypas'\n" + general},
      {{"--version", "extra"}, "kvt: unexpected argument 'extra' after --version\n" + general},
      {{"--help", "extra"}, "kvt: unexpected argument 'extra' after --help\n" + general},
      {{"help", "frobnicate"}, "kvt: unknown command 'frobnicate'\n" + general},
      {{"help", "apply", "extra"}, "kvt: unexpected argument 'extra'\n" + apply},
      {{"apply", "--bypass", "--help"},
       "kvt: unexpected argument '--bypass' with --help\n" + apply},
      {{"apply", "--bypas", "p.kvt", "a", "out"}, "kvt: unknown option '--bypas'\n" + apply},
      {{"create", "--bypass", "p.kvt", "a", "b"}, "kvt: unknown option '--bypass'\n" + create},
      {{"apply-in-place", "--bypass", "p.kvt", "a"}, "kvt: unknown option '--bypass'\n" + in_place},
      {{"create", "p.kvt", "a"}, "kvt: create takes 3 files, 2 given\n" + create},
      {{"apply", "p.kvt", "a", "out", "extra"}, "kvt: unexpected argument 'extra'\n" + apply},
      {{"apply-in-place", "p.kvt"}, "kvt: apply-in-place takes 2 files, 1 given\n" + in_place},
      {{"info"},
       "kvt: info takes 1 file, 0 given\nusage: kvt info PATCH\nTry 'kvt info --help'.\n"},
      {{"info", "-q", "p.kvt"},
       "kvt: unknown option '-q'\nusage: kvt info PATCH\nTry 'kvt info --help'.\n"},
      {{"check", "p.kvt"}, "kvt: check takes 2 files, 1 given\n" + check},
      {{"check", "-f", "p.kvt", "a"}, "kvt: unknown option '-f'\n" + check},
      {{"check", "p.kvt", "a", "--quiet"},
       "kvt: option '--quiet' after a file; options come before the files\n" + check},
      {{"create", "p.kvt", "a", "b", "-f"},
       "kvt: option '-f' after a file; options come before the files\n" + create},
      {{"apply", "p.kvt", "--bypass", "a", "out"},
       "kvt: option '--bypass' after a file; options come before the files\n" + apply},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(text_of(c.args));
    expect_run(c.args, {}, 2, c.err);
  }
  ToolRun none = run_kvt({});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err.rfind("kvt: no command given\nusage: kvt create", 0), 0u) << none.err;
  EXPECT_EQ(none.err.substr(none.err.size() - general.size()), general);
  EXPECT_FALSE(fs::exists("p.kvt"));
  EXPECT_FALSE(fs::exists("out"));
}

// The whole help, or one command's usage and description, asked for in any of the ways.
TEST_F(KvtTest, Help) {
  ToolRun help = run_kvt({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("usage: kvt create [-f] [-q] PATCH ORIGINAL MODIFIED\n", 0), 0u);
  for (const char *part :
       {"\n       kvt check [-q] PATCH FILE\n", "\ncreate: ", "\napply: ", "\napply-in-place: ",
        "\ncheck: ", "\ninfo: ", "twice restores TARGET's original content",
        "terminal. -q (--quiet) leaves that line out", "\nExit status: "})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  for (const Lines &args : {Lines{"-h"}, Lines{"help"}}) {
    ToolRun same = run_kvt(args);
    EXPECT_EQ(same.status, 0) << text_of(args);
    EXPECT_EQ(same.out, help.out) << text_of(args);
  }

  ToolRun in_place = run_kvt({"help", "apply-in-place"});
  EXPECT_EQ(in_place.status, 0);
  EXPECT_EQ(
      in_place.out.rfind("usage: kvt apply-in-place [-f] [-q] PATCH TARGET\n\napply-in-place: ", 0),
      0u)
      << in_place.out;
  EXPECT_NE(in_place.out.find("twice restores TARGET's original content"), std::string::npos);
  EXPECT_EQ(in_place.out.find("create"), std::string::npos) << in_place.out;
  for (const Lines &args : {Lines{"apply-in-place", "--help"}, Lines{"apply-in-place", "-h"}}) {
    ToolRun same = run_kvt(args);
    EXPECT_EQ(same.status, 0) << text_of(args);
    EXPECT_EQ(same.out, in_place.out) << text_of(args);
  }

  ToolRun check = run_kvt({"help", "check"});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out.rfind("usage: kvt check [-q] PATCH FILE\n\ncheck: reads FILE once", 0), 0u)
      << check.out;

  ToolRun version = run_kvt({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("kvt ", 0), 0u);
}

// An existing patch or target is kept, before anything is read or logged,
// unless -f or --force allows replacing it. Swapping the files, as another
// tool's order would have them, costs no input its content.
TEST_F(KvtTest, AnExistingOutputIsReplacedOnlyWhenForced) {
  write("p.kvt", abc_to_abd);
  write("out", "kept");
  const std::string create = "usage: kvt create [-f] [-q] PATCH ORIGINAL MODIFIED\n";
  const std::string apply = "usage: kvt apply [-f] [-q] [--bypass] PATCH SOURCE TARGET\n";
  struct Case {
    Lines args;
    std::string err;
  } cases[] = {
      {{"create", "a", "b", "p.kvt"},
       "kvt: the patch 'a' exists already; -f replaces it\n" + create},
      {{"create", "out", "a", "b"},
       "kvt: the patch 'out' exists already; -f replaces it\n" + create},
      {{"apply", "p.kvt", "a", "out"},
       "kvt: the target 'out' exists already; -f replaces it\n" + apply},
      {{"apply", "--bypass", "p.kvt", "a", "b"},
       "kvt: the target 'b' exists already; -f replaces it\n" + apply},
      {{"apply", "p.kvt", "b", "./a"},
       "kvt: the target './a' exists already; -f replaces it\n" + apply},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(text_of(c.args));
    expect_run(c.args, {}, 2, c.err);
    EXPECT_EQ(read("a"), "ABC");
    EXPECT_EQ(read("b"), "ABD");
    EXPECT_EQ(read("out"), "kept");
    EXPECT_EQ(read("p.kvt"), abc_to_abd);
  }
  // A folder is never replaced: kvt says it is one, and forced, the flow does.
  fs::create_directory("adir");
  expect_run({"apply", "p.kvt", "a", "adir"}, {}, 2,
             "kvt: the target 'adir' is a folder; name a file to write\n" + apply);
  expect_run({"create", "adir", "a", "b"}, {}, 2,
             "kvt: the patch 'adir' is a folder; name a file to write\n" + create);
  expect_run({"apply", "-f", "p.kvt", "a", "adir"},
             apply_lines("p.kvt", "a", "adir") +
                 Lines{"Failed! Output file could not be written.", is_folder},
             1);
  expect_run({"create", "-f", "adir", "a", "b"},
             create_lines("adir", "a", "b") +
                 Lines{"Failed! Patch file could not be opened for writing.", is_folder},
             1);
  EXPECT_TRUE(fs::is_empty("adir"));
#ifndef _WIN32
  // A link that leads nowhere: writing through it would make the file it names.
  fs::create_symlink("nowhere", "link");
  expect_run({"apply", "p.kvt", "a", "link"}, {}, 2,
             "kvt: the target 'link' exists already; -f replaces it\n" + apply);
  EXPECT_FALSE(fs::exists("nowhere"));
#endif

  write("p.kvt", "an old patch");
  expect_run({"create", "-f", "p.kvt", "a", "b"},
             create_lines("p.kvt", "a", "b") +
                 Lines{"Patch created successfully.",
                       "Patch size: 21 bytes, 700.0 % of the larger file.", send_modified},
             0);
  EXPECT_EQ(read("p.kvt"), abc_to_abd);
  expect_run({"apply", "--force", "p.kvt", "a", "out"},
             apply_lines("p.kvt", "a", "out") + Lines{"Patch applied successfully.", from_original},
             0);
  EXPECT_EQ(read("out"), "ABD");
  write("out", "kept");
  expect_run({"apply", "--bypass", "-f", "p.kvt", "b", "out"},
             apply_lines("p.kvt", "b", "out") + Lines{"Patch applied successfully.", from_modified},
             0);
  EXPECT_EQ(read("out"), "ABC");
}

// "--" ends the options: what follows is a file, whatever its name.
TEST_F(KvtTest, FilesAfterDoubleDashMayLookLikeOptions) {
  ToolRun created = run_kvt({"create", "--", "--bypass", "a", "b"});
  EXPECT_EQ(created.status, 0) << created.out << created.err;
  EXPECT_EQ(read("--bypass"), abc_to_abd);
  expect_run(
      {"apply", "--", "--bypass", "a", "-f"},
      apply_lines("--bypass", "a", "-f") + Lines{"Patch applied successfully.", from_original}, 0);
  EXPECT_EQ(read("-f"), "ABD");
}

TEST_F(KvtTest, InfoDescribesAPatch) {
  write("p.kvt", abc_to_abd);
  expect_run({"info", "p.kvt"},
             {"Patch file:       p.kvt, 21 bytes", "Size of A:        3 bytes",
              "Size of B:        3 bytes", "Checksum of A:    A3830348",
              "Checksum of B:    3DE796EB", "Patch checksum:   9AFB0D1A, holds",
              "Well-formed:      yes", "Hunks:            1", "Changed bytes:    1"},
             0);
}

// Sizes and positions are read as apply reads them: in 64 bits, positions of
// files under 4 GiB modulo 2^32 and those of larger files whole, where a hunk
// that passes 2^64 is named. Data past the end of both files is legal and
// changes no byte.
TEST_F(KvtTest, InfoReadsPositionsAsApplyPlacesThem) {
  const uint64_t top = UINT64_MAX, four_gib = uint64_t(1) << 32;
  const std::string yes = "Well-formed:      yes\nHunks:            ";
  const std::string too_far = "Well-formed:      no, a hunk's position is wider than 64 bits\n";
  // 2^64 in ten bytes, which 64-bit arithmetic reads as 0.
  const std::string wide("\x00\x7F\x7E\x7E\x7E\x7E\x7E\x7E\x7E\x80", 10);
  struct Case {
    const char *what;
    std::string patch;
    uint64_t size_a, size_b;
    std::string result; // the lines from "Well-formed:" on
  } cases[] = {
      {"4 GiB - 1, a hunk at each end",
       patch_of_sizes(four_gib - 1, 3, {{0, "\x01"}, {four_gib - 4, "\x02"}}), four_gib - 1, 3,
       yes + "2\nChanged bytes:    2\n"},
      {"4 GiB - 1, a skip back to position 0",
       patch_of_sizes(four_gib - 1, 3, {{2, "\x01"}, {four_gib - 4, "\x02"}}), four_gib - 1, 3,
       yes + "2\nChanged bytes:    2\n"},
      {"3 bytes, a run from 2^32 - 1 on to position 0",
       patch_of_sizes(3, 3, {{four_gib - 1, "\x01\x02"}}), 3, 3, yes + "1\nChanged bytes:    1\n"},
      {"4 GiB, the last byte", patch_of_sizes(four_gib, four_gib, {{four_gib - 1, "\x07"}}),
       four_gib, four_gib, yes + "1\nChanged bytes:    1\n"},
      {"4 GiB, a hunk at 4 GiB, past the end",
       patch_of_sizes(four_gib, four_gib, {{four_gib, "\x07"}}), four_gib, four_gib,
       yes + "1\nChanged bytes:    0\n"},
      {"4 GiB + 1, a run from 4 GiB - 1 to the end",
       patch_of_sizes(3, four_gib + 1, {{four_gib - 1, "\x07\x08"}}), 3, four_gib + 1,
       yes + "1\nChanged bytes:    2\n"},
      {"5 GiB, a run past the end", patch_of_sizes(5 * gib, 3, {{5 * gib - 1, "\x01\x02"}}),
       5 * gib, 3, yes + "1\nChanged bytes:    1\n"},
      {"2^64 - 1, the byte before the last", patch_of_sizes(top, 0, {{top - 2, "\x01"}}), top, 0,
       yes + "1\nChanged bytes:    1\n"},
      {"a skip field of 2^64", patch_of_sizes(5 * gib, 0, {{0, "\x01", wide}}), 5 * gib, 0,
       yes + "1\nChanged bytes:    1\n"},
      {"a size field of 2^64", patch_bytes(wide, varint(3), {}), 0, 3,
       yes + "0\nChanged bytes:    0\n"},
      // the hunk ends at 2^64, where the next one would start
      {"2^64 - 1, the last byte", patch_of_sizes(top, 0, {{top - 1, "\x01"}}), top, 0, too_far},
      {"2^64 - 1, a hunk after the end", patch_of_sizes(top, 0, {{top - 2, "\x01"}, {0, "\x01"}}),
       top, 0, too_far},
      {"a skip of 2^64 - 1", patch_of_sizes(5 * gib, 0, {{0, "\x01"}, {top, "\x01"}}), 5 * gib, 0,
       too_far},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write("p.kvt", c.patch);
    ToolRun run = run_kvt({"info", "p.kvt"});
    EXPECT_EQ(run.status, c.result.rfind(yes, 0) == 0 ? 0 : 1);
    std::string sizes = "Size of A:        " + std::to_string(c.size_a) +
                        " bytes\nSize of B:        " + std::to_string(c.size_b) + " bytes\n";
    EXPECT_NE(run.out.find("\n" + sizes), std::string::npos) << run.out;
    ASSERT_GE(run.out.size(), c.result.size());
    EXPECT_EQ(run.out.substr(run.out.size() - c.result.size()), c.result) << run.out;
    EXPECT_NE(run.out.find(", holds\n"), std::string::npos) << run.out;
  }
}

// The line that tells what is wrong with a damaged patch, which kvt reads
// without going past its end.
TEST_F(KvtTest, InfoFindsWhatIsDamaged) {
  const std::string trailer = abc_to_abd.substr(9);
  struct Case {
    std::string patch;
    std::string line;
  } cases[] = {
      {damaged(abc_to_abd, 20, 0x00),
       "Patch checksum:   00FB0D1A, does not hold (computed 9AFB0D1A)"},
      {std::string("KVT1\x83\x83\x82\x07", 8) + trailer,
       "Well-formed:      no, a hunk runs into the checksums"},
      {std::string("KVT1\x03\x03\x03\x03\x03\x03", 10) + trailer,
       "Well-formed:      no, the file sizes are damaged"},
  };
  for (const Case &c : cases) {
    write("p.kvt", c.patch);
    ToolRun run = run_kvt({"info", "p.kvt"});
    EXPECT_EQ(run.status, 1) << c.line;
    EXPECT_NE(run.out.find(c.line + "\n"), std::string::npos) << run.out;
  }
  expect_run({"info", "missing"},
             {"Failed! File cannot be read.", "There is no file of that name."}, 1);
}

// A file that cannot be a patch is called so, and none of its bytes is shown as a field.
TEST_F(KvtTest, InfoOnAFileThatIsNoPatch) {
  struct Case {
    std::string content;
    std::string line;
  } cases[] = {
      {abc_to_abd.substr(0, 17), "'p.kvt' is not a KVT patch (shorter than 18 bytes)."},
      {damaged(abc_to_abd, 0, 'k'), "'p.kvt' is not a KVT patch (does not begin with \"KVT1\")."},
      {"A plain text file, longer than any header.\n",
       "'p.kvt' is not a KVT patch (does not begin with \"KVT1\")."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    write("p.kvt", c.content);
    expect_run({"info", "p.kvt"}, {c.line}, 1);
  }
}

Lines check_lines(const std::string &patch, const std::string &file) {
  return {"Reading patch file '" + patch + "' ...", "Reading file '" + file + "' ..."};
}

// What a file is to a patch, by the verdict's rules: sizes first, and of
// equal sizes the checksum; a patch that is not whole applies to no file.
TEST_F(KvtTest, CheckTellsWhatAFileIs) {
  write("xyz", "XYZ");
  write("abcd", "ABCD");
  write("abcde", "ABCDE");
  write("xyzvw", "XYZVW");
  write("empty", "");
  // From "ABC" to "ABCDE": sizes that differ.
  const std::string abc_to_abcde = patch_of_sizes(3, 5, {{3, "DE"}}, crc_abc, crc_abcde);
  const std::string abc_to_abc = patch_of_sizes(3, 3, {}, crc_abc, crc_abc);
  struct Case {
    std::string patch, file;
    std::vector<std::string> verdict;
    int status;
  } cases[] = {
      {abc_to_abd, "a", {"'a' is the original: applying the patch gives the modified file."}, 0},
      {abc_to_abd, "b", {"'b' is the modified file: applying the patch gives the original."}, 0},
      {abc_to_abcde,
       "abcde",
       {"'abcde' is the modified file: applying the patch gives the original."},
       0},
      {abc_to_abc,
       "a",
       {"'a' is both the original and the modified file: the patch changes nothing."},
       0},
      {abc_to_abd,
       "xyz",
       {"'xyz' is neither file of this patch: its size matches both files' but its checksum "
        "matches neither."},
       1},
      {abc_to_abcde,
       "xyz",
       {"'xyz' is neither file of this patch: its size matches the original's but its checksum "
        "does not."},
       1},
      {abc_to_abcde,
       "xyzvw",
       {"'xyzvw' is neither file of this patch: its size matches the modified file's but its "
        "checksum does not."},
       1},
      // the file is the original, but the hunks do not give the modified file
      {patch_of_sizes(3, 5, {{3, "DF"}}, crc_abc, crc_abcde),
       "a",
       {"'a' is the original, but the patch cannot be applied: applying it does not give the "
        "modified file."},
       1},
      // the size alone would say original, the checksum is the modified file's
      {patch_of_sizes(3, 5, {{3, "DE"}}, crc_abd, crc_abc),
       "a",
       {"'a' is neither file of this patch: its size matches the original's but its checksum "
        "does not."},
       1},
      {abc_to_abd,
       "abcd",
       {"'abcd' is neither file of this patch: its size (4 bytes) matches neither side."},
       1},
      {abc_to_abcde,
       "empty",
       {"'empty' is neither file of this patch: its size (0 bytes) matches neither side."},
       1},
      {patch_of_sizes(0, 3, {{0, "ABC"}}, 0, crc_abc),
       "empty",
       {"'empty' is the original: applying the patch gives the modified file."},
       0},
      // equal sizes and checksums are one file, which no byte can change into itself
      {patch_of_sizes(3, 3, {{2, "\x07"}}, crc_abc, crc_abc),
       "a",
       {"'a' is both the original and the modified file, but the patch cannot be applied: it "
        "changes bytes between two files it records as the same."},
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.verdict[0]);
    write("p.kvt", c.patch);
    expect_run({"check", "p.kvt", c.file}, check_lines("p.kvt", c.file) + c.verdict, c.status);
  }
  // The options and "--" as the other commands take them.
  write("p.kvt", abc_to_abd);
  expect_run({"check", "-q", "--", "p.kvt", "a"},
             check_lines("p.kvt", "a") +
                 Lines{"'a' is the original: applying the patch gives the modified file."},
             0);
}

// A patch that tells nothing, or a file that cannot be read: the file is not
// judged, and each failure says why.
TEST_F(KvtTest, CheckWhenAFileTellsNothing) {
  fs::create_directory("folder");
  const std::string trailer = abc_to_abd.substr(9);
  struct Case {
    std::string patch;
    std::string file;
    Lines lines;
  } cases[] = {
      {"",
       "a",
       {"Reading patch file 'p.kvt' ...", "'p.kvt' is not a KVT patch (shorter than 18 bytes)."}},
      {damaged(abc_to_abd, 0, 'k'),
       "a",
       {"Reading patch file 'p.kvt' ...",
        "'p.kvt' is not a KVT patch (does not begin with \"KVT1\")."}},
      // Sound as written, by its own checksum, but of damaged sizes.
      {patch_bytes("\x03\x03\x03\x03\x03\x03", "", {}),
       "a",
       {"Reading patch file 'p.kvt' ...",
        "The patch cannot be applied: the file sizes are damaged."}},
      {abc_to_abd, "missing",
       check_lines("p.kvt", "missing") +
           Lines{"Failed! File cannot be read.", "There is no file of that name."}},
      {abc_to_abd, "folder",
       check_lines("p.kvt", "folder") +
           Lines{"Failed! File cannot be read.", "That is the name of a folder, not of a file."}},
#ifndef _WIN32
      {abc_to_abd, "/dev/null",
       check_lines("p.kvt", "/dev/null") +
           Lines{"Failed! File cannot be read.",
                 "That is a device or another special file, not a regular file."}},
#endif
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines.back());
    write("p.kvt", c.patch);
    expect_run({"check", "p.kvt", c.file}, c.lines, 1);
  }
  expect_run({"check", "missing", "a"},
             {"Reading patch file 'missing' ...", "Failed! File cannot be read.",
              "There is no file of that name."},
             1);
  expect_run({"check", "folder", "a"},
             {"Reading patch file 'folder' ...", "Failed! File cannot be read.",
              "That is the name of a folder, not of a file."},
             1);
}

// A patch damaged after it was written (cut short, a bit flipped): check says
// so before anything of the file, whose verdict would rest on damaged
// fields, and info marks the fields it shows.
TEST_F(KvtTest, CheckAndInfoOnADamagedPatch) {
  const char check_line[] = "Failed! Patch checksum is invalid.";
  const char check_cause[] = "The patch is damaged: its own checksum does not hold, so what it "
                             "records of its files cannot be trusted.";
  const char info_mark[] =
      "The patch is damaged: its own checksum does not hold; the fields below may be wrong.\n";
  struct Case {
    const char *what;
    std::string patch;
  } cases[] = {
      {"cut short by two bytes", abc_to_abd.substr(0, 19)},
      {"cut short to its header and sizes", abc_to_abd.substr(0, 18)},
      {"a bit flipped in the hunk", damaged(abc_to_abd, 7, 0x06)},
      {"a bit flipped in the checksum of A", damaged(abc_to_abd, 9, 0x49)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write("p.kvt", c.patch);
    for (const char *file : {"a", "b"})
      expect_run({"check", "p.kvt", file},
                 {"Reading patch file 'p.kvt' ...", check_line, check_cause}, 1);
    ToolRun info = run_kvt({"info", "p.kvt"});
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.out.rfind(info_mark, 0), 0u) << info.out;
  }
  // A sound patch carries no mark.
  write("p.kvt", abc_to_abd);
  EXPECT_EQ(run_kvt({"info", "p.kvt"}).out.find("damaged"), std::string::npos);
}

std::string applied_in_memory(const std::string &patch, const std::string &input,
                              PatchResult &result) {
  PatchEngine engine;
  uint8 *output = nullptr;
  uint32 output_size = 0;
  result = engine.apply(reinterpret_cast<const uint8 *>(patch.data()), uint32(patch.size()),
                        reinterpret_cast<const uint8 *>(input.data()), uint32(input.size()),
                        &output, &output_size);
  std::string bytes(reinterpret_cast<char *>(output), output ? output_size : 0);
  delete[] output;
  return bytes;
}

// Every reader of a patch gives apply's verdict on it, for each of its files:
// the engine's in-memory apply, its streaming apply, `kvt apply`,
// `kvt check` and `kvt info`.
TEST_F(KvtTest, EveryReaderGivesApplysVerdict) {
  for (const VerdictCase &c : verdict_table()) {
    SCOPED_TRACE(c.what);
    write("p.kvt", c.patch);
    ToolRun info = run_kvt({"info", "p.kvt"});
    EXPECT_EQ(info.out.find("Well-formed:      yes\n") != std::string::npos, c.well_formed)
        << info.out;
    const bool ok = c.verdict == PatchResult::ok;
    for (bool from_a : {true, false}) {
      SCOPED_TRACE(from_a ? "from A" : "from B");
      const std::string &input = from_a ? c.a : c.b, &output = from_a ? c.b : c.a;
      write("in", input);
      PatchResult in_memory;
      std::string built = applied_in_memory(c.patch, input, in_memory);
      EXPECT_EQ(in_memory, c.verdict);
      if (ok) {
        EXPECT_EQ(built, output);
      }

      InputFile patch_file, input_file;
      ASSERT_TRUE(patch_file.open("p.kvt") && input_file.open("in"));
      StreamApply stream;
      PatchResult streamed = stream.begin(patch_file, input_file);
      if (streamed == PatchResult::ok) {
        OutputFile out;
        ASSERT_TRUE(out.open("streamed"));
        streamed = stream.run(out, {}).result;
        EXPECT_TRUE(out.close());
      }
      patch_file.close();
      input_file.close();
      EXPECT_EQ(streamed, c.verdict);
      if (ok) {
        EXPECT_EQ(read("streamed"), output);
      }

      fs::remove("out");
      ToolRun applied = run_kvt({"apply", "p.kvt", "in", "out"});
      EXPECT_EQ(applied.status == 0, ok) << applied.out;
      if (ok) {
        EXPECT_EQ(read("out"), output);
      }
      ToolRun checked = run_kvt({"check", "p.kvt", "in"});
      EXPECT_EQ(checked.status == 0, ok) << checked.out;
    }
  }
}

// A file of 5 GiB, sparse, is read whole and judged by its full size: the
// patch whose original is 1 GiB (5 GiB in 32 bits) is not its patch. Standard
// error is no terminal here, so it stays empty however long the reading takes.
TEST_F(KvtTest, CheckA5GiBFile) {
  std::ofstream("big", std::ios::binary).close();
  std::error_code error;
  fs::resize_file("big", 5 * gib, error);
  ASSERT_FALSE(error) << error.message();
  struct Case {
    std::string patch;
    std::string verdict;
    int status;
  } cases[] = {
      {patch_of_sizes(5 * gib, 3, {{0, "ABC"}}, crc_of_5_gib_zeros, crc_abc),
       "'big' is the original: applying the patch gives the modified file.", 0},
      {patch_of_sizes(3, 5 * gib, {{0, "ABC"}}, crc_abc, crc_of_5_gib_zeros),
       "'big' is the modified file: applying the patch gives the original.", 0},
      {patch_of_sizes(gib, 3, {{0, "ABC"}}, crc_of_1_gib_zeros, crc_abc),
       "'big' is neither file of this patch: its size (5368709120 bytes) matches neither side.", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.verdict);
    write("p.kvt", c.patch);
    expect_run({"check", "p.kvt", "big"}, check_lines("p.kvt", "big") + Lines{c.verdict}, c.status);
  }
}

} // namespace
