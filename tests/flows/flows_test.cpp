// The flows' time estimate and the order in which they drive their sink.
#include "flows/flows.h"
#include "flows/staged_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 256 MiB a second, rounded to whole seconds with halves upward.
TEST(EstimateTime, RoundsToWholeSecondsAt256MiBASecond) {
  const uint64 mib = 1048576;
  struct Case {
    uint64 size;
    uint32 minutes, seconds;
  } cases[] = {
      {0, 0, 0},
      {128 * mib - 1, 0, 0},  // just under half a second
      {128 * mib, 0, 1},      // half a second rounds up
      {384 * mib, 0, 2},      // 1.5 seconds: the half goes up
      {640 * mib, 0, 3},      // a 640 MiB image
      {60 * 256 * mib, 1, 0}, // a minute
      {4294967295u, 0, 16},   // the largest 32-bit size
      {8500000000ull, 0, 32}, // a dual-layer disc image
      {1ull << 40, 68, 16},   // a tebibyte
  };
  for (const Case &c : cases) {
    Estimate estimate = estimate_time(c.size);
    EXPECT_EQ(estimate.minutes, c.minutes) << c.size;
    EXPECT_EQ(estimate.seconds, c.seconds) << c.size;
  }
}

// Sizes in the lines: the bytes in groups of three with the largest binary
// unit that fits, one decimal below 100 of it; a value that would round to
// 1024 of a unit is one of the next.
TEST(SizeText, GroupsTheBytesAndNamesTheUnit) {
  struct Case {
    uint64 bytes;
    const char *size, *unit_size;
  } cases[] = {
      {0, "0 bytes", "0 bytes"},
      {1023, "1,023 bytes", "1023 bytes"},
      {1024, "1,024 bytes (1.0 KiB)", "1.0 KiB"},
      {393216, "393,216 bytes (384 KiB)", "384 KiB"},
      {102348, "102,348 bytes (99.9 KiB)", "99.9 KiB"},
      {102349, "102,349 bytes (100 KiB)", "100 KiB"},
      {1048575, "1,048,575 bytes (1.0 MiB)", "1.0 MiB"},
      {1265648, "1,265,648 bytes (1.2 MiB)", "1.2 MiB"},
      {596113, "596,113 bytes (582 KiB)", "582 KiB"},
      {1048524, "1,048,524 bytes (1.0 MiB)", "1.0 MiB"}, // 1023.95 KiB reads as the next unit
      {4294967295u, "4,294,967,295 bytes (4.0 GiB)", "4.0 GiB"},
      {1ull << 50, "1,125,899,906,842,624 bytes (1.0 PiB)", "1.0 PiB"},
      {~0ull, "18,446,744,073,709,551,615 bytes (16.0 EiB)", "16.0 EiB"},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(size_text(c.bytes), c.size);
    EXPECT_STREQ(unit_size_text(c.bytes), c.unit_size);
  }
}

// Records every call a flow makes, in order.
class RecordingSink : public FlowSink {
public:
  void begin(const char *title) override { events.push_back(std::string("begin ") + title); }
  void log_line(const char *text) override { events.push_back(text); }
  void finish() override { events.push_back("finish"); }
  std::vector<std::string> events;
};

class FlowSinkTest : public testing::Test {
protected:
  void SetUp() override {
    dir = fs::current_path() / "flows_work";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    std::ofstream("a", std::ios::binary) << "ABC";
    std::ofstream("b", std::ios::binary) << "ABD";
  }
  void TearDown() override {
    fs::current_path(dir.parent_path());
    fs::remove_all(dir);
  }
  fs::path dir;
};

// The title comes first and finish once, after the verdict and the lines that
// follow it; the in-place flow logs its opening lines before the window is
// shown, and its replacing lines and which way the patch went after finish.
TEST_F(FlowSinkTest, TitleFirstFinishOnceAfterTheVerdict) {
  RecordingSink create;
  EXPECT_EQ(create_patch(create, "p.kvt", "missing", "b"), FlowOutcome::failure);
  EXPECT_EQ(create.events, (std::vector<std::string>{
                               "begin KVT : Create patch",
                               "Creating patch file 'p.kvt' ...",
                               "Reading file 'missing' ...",
                               "Failed! File cannot be read.",
                               "There is no file of that name.",
                               "finish",
                           }));

  RecordingSink apply;
  EXPECT_EQ(apply_patch(apply, "p.kvt", "a", "a", false), FlowOutcome::failure);
  ASSERT_EQ(apply.events.size(), 5u);
  EXPECT_EQ(apply.events.front(), "begin KVT : Apply patch");
  EXPECT_EQ(apply.events.back(), "finish");

  // The lines after a verdict come before finish: the patch's size, which
  // way a patch went.
  RecordingSink made;
  ASSERT_EQ(create_patch(made, "p.kvt", "a", "b"), FlowOutcome::success);
  EXPECT_EQ(std::vector<std::string>(made.events.end() - 4, made.events.end()),
            (std::vector<std::string>{
                "Patch created successfully.",
                "Patch size: 21 bytes, 700.0 % of the larger file.",
                "The patch is not smaller than the modified file: send the modified file itself "
                "instead.",
                "finish",
            }));
  RecordingSink applied;
  ASSERT_EQ(apply_patch(applied, "p.kvt", "b", "t", false), FlowOutcome::success);
  EXPECT_EQ(std::vector<std::string>(applied.events.end() - 3, applied.events.end()),
            (std::vector<std::string>{
                "Patch applied successfully.",
                "The source was the modified file: the result is the original.",
                "finish",
            }));
  RecordingSink in_place;
  EXPECT_EQ(apply_patch_in_place(in_place, "p.kvt", "a"), FlowOutcome::success);
  std::vector<std::string> &events = in_place.events;
  ASSERT_EQ(events.size(), 16u);
  EXPECT_EQ(events[2], "");
  EXPECT_EQ(events[3], "begin KVT : Apply patch");
  EXPECT_EQ(events[10], "Patch applied successfully.");
  EXPECT_EQ(events[11], "finish");
  EXPECT_EQ(events[12], "");
  EXPECT_EQ(events[13], "Replacing output file with temporary file ...");
  EXPECT_EQ(events[14], "Success!");
  EXPECT_EQ(events[15], "The target was the original: it is now the modified file.");
}

std::string read_file(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary file of an in-place apply has the target's name and ".ktm": a
// file that has that name already is the user's as far as the run can tell,
// and stays byte for byte, the target with it.
TEST_F(FlowSinkTest, InPlaceLeavesAFileOfTheTemporaryNameAlone) {
  RecordingSink made, applied;
  ASSERT_EQ(create_patch(made, "p.kvt", "a", "b"), FlowOutcome::success);
  const char own_bytes[] = "the user's own\r\n\0notes";
  const std::string own(own_bytes, sizeof own_bytes - 1);
  std::ofstream("a.ktm", std::ios::binary) << own;
  EXPECT_EQ(apply_patch_in_place(applied, "p.kvt", "a"), FlowOutcome::failure);
  EXPECT_EQ(std::vector<std::string>(applied.events.end() - 3, applied.events.end()),
            (std::vector<std::string>{
                "Failed! Output file could not be written.",
                "The name of the temporary file, 'a.ktm', is taken by a file this run did not "
                "make, which it leaves as it is: move or delete that file, then try again.",
                "finish",
            }));
  EXPECT_EQ(read_file("a.ktm"), own);
  EXPECT_EQ(read_file("a"), "ABC");
  // Once it is gone the same apply goes through and leaves no ".ktm" behind.
  fs::remove("a.ktm");
  RecordingSink again;
  EXPECT_EQ(apply_patch_in_place(again, "p.kvt", "a"), FlowOutcome::success);
  EXPECT_EQ(read_file("a"), "ABD");
  EXPECT_FALSE(fs::exists("a.ktm"));
}

// The estimate counts the larger file of a create, and the larger of input
// and output of an apply, whichever way the patch goes. Half a second's worth
// of bytes against an empty file: 1 second when the larger is counted, 0 when
// the smaller is.
TEST_F(FlowSinkTest, EstimatesFromTheLargerFile) {
  const char one_second[] = "approximately 0 minute(s), 1 second(s).";
  std::ofstream("empty", std::ios::binary);
  std::ofstream("half", std::ios::binary);
  fs::resize_file("half", estimate_rate / 2);
  auto estimate_line = [](const RecordingSink &sink) {
    for (const std::string &line : sink.events) {
      if (line.find("will take approximately") != std::string::npos) return line;
    }
    return std::string();
  };
  RecordingSink forward, backward, grow, shrink;
  ASSERT_EQ(create_patch(forward, "p.kvt", "empty", "half"), FlowOutcome::success);
  ASSERT_EQ(create_patch(backward, "q.kvt", "half", "empty"), FlowOutcome::success);
  EXPECT_NE(estimate_line(forward).find(one_second), std::string::npos) << estimate_line(forward);
  EXPECT_NE(estimate_line(backward).find(one_second), std::string::npos);
  ASSERT_EQ(apply_patch(grow, "p.kvt", "empty", "grown", false), FlowOutcome::success);
  ASSERT_EQ(apply_patch(shrink, "p.kvt", "half", "shrunk", false), FlowOutcome::success);
  EXPECT_NE(estimate_line(grow).find(one_second), std::string::npos) << estimate_line(grow);
  EXPECT_NE(estimate_line(shrink).find(one_second), std::string::npos);
  EXPECT_EQ(fs::file_size("grown"), estimate_rate / 2);
  EXPECT_EQ(fs::file_size("shrunk"), 0u);
}

// A temporary file lies in its output's folder under a short name of its own,
// goes when it is not moved into place, and becomes the output when it is.
TEST_F(FlowSinkTest, TemporaryFilesLieBesideTheirOutputs) {
  fs::create_directories("sub");
  const std::string destination = "sub/output.bin";
  std::string first_name;
  {
    StagedOutput dropped;
    ASSERT_TRUE(dropped.reserve(destination.c_str()));
    first_name = dropped.path();
    EXPECT_EQ(first_name.rfind("sub/.kvt", 0), 0u) << first_name;
    EXPECT_LE(first_name.size(), destination.size());
    EXPECT_TRUE(fs::exists(first_name));
  }
  EXPECT_FALSE(fs::exists(first_name));
  StagedOutput kept;
  ASSERT_TRUE(kept.reserve(destination.c_str()));
  EXPECT_NE(std::string(kept.path()), first_name);
  std::ofstream(kept.path(), std::ios::binary) << "whole";
  ASSERT_TRUE(kept.commit());
  EXPECT_EQ(read_file(destination.c_str()), "whole");
  EXPECT_EQ(std::distance(fs::directory_iterator("sub"), fs::directory_iterator()), 1);
  StagedOutput nowhere;
  EXPECT_FALSE(nowhere.reserve("missing/output.bin"));
}

// A file that cannot be read: the failure line, then the line that says why.
TEST_F(FlowSinkTest, AFileThatCannotBeReadIsToldWhy) {
  fs::create_directories("folder");
  struct Case {
    const char *path, *why;
  } cases[] = {
      {"missing", "There is no file of that name."},
      {"nowhere/missing", "There is no file of that name."},
      {"folder", "That is the name of a folder, not of a file."},
#ifndef _WIN32
      {"/dev/null", "That is a device or another special file, not a regular file."},
#endif
  };
  for (const Case &c : cases) {
    RecordingSink create, apply;
    EXPECT_EQ(create_patch(create, "p.kvt", "a", c.path), FlowOutcome::failure);
    EXPECT_EQ(apply_patch(apply, c.path, "a", "t", false), FlowOutcome::failure);
    for (const RecordingSink *sink : {&create, &apply}) {
      const std::vector<std::string> &events = sink->events;
      ASSERT_GE(events.size(), 3u) << c.path;
      EXPECT_EQ(events.end()[-3], "Failed! File cannot be read.") << c.path;
      EXPECT_EQ(events.end()[-2], c.why) << c.path;
    }
  }
  EXPECT_FALSE(fs::exists("p.kvt"));
  EXPECT_FALSE(fs::exists("t"));
}

// Bytes of no pattern, the same on every run.
std::string noise(size_t size, uint32 seed) {
  std::string bytes(size, '\0');
  for (char &byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = char(seed >> 24);
  }
  return bytes;
}

// A text of short lines of words, as a source file or a configuration is.
std::string text(size_t size) {
  const char *const words[] = {"value", "=", "if", "(", ")", "return", "name", "size", "0;", "{"};
  std::string text;
  uint32 seed = 7;
  while (text.size() < size) {
    text += "    ";
    for (int n = 0; n < 6; ++n) {
      seed = seed * 1103515245u + 12345u;
      text += words[(seed >> 16) % 10];
      text += ' ';
    }
    text += '\n';
  }
  return text;
}

std::string inserted(const std::string &bytes, size_t at, const std::string &insert) {
  return bytes.substr(0, at) + insert + bytes.substr(at);
}

// What a create logs after its verdict, on the shapes of pairs met in use:
// the patch's size and share of the larger file; when most of the patch lies
// in a stretch at the end that differs nearly throughout, as after data
// inserted or removed, the note from which byte on; and when the patch is
// not smaller than the modified file, the advice to send that file instead.
TEST_F(FlowSinkTest, ACreateTellsThePatchSizeAndWhatMadeItLarge) {
  const std::string program = noise(1265648, 1), sixteen = noise(16, 2);
  std::string edited = program;
  for (size_t at = 0; at < edited.size(); at += 4219) edited[at] ^= 0x21;
  const std::string source = text(35000);
  const std::string two_lines = "    // one line more\n    value = 0;\n";
  const size_t third_line = source.find('\n', source.find('\n', source.find('\n') + 1) + 1) + 1;
  const std::string shift_line =
      "that shifts everything after it, and a KVT patch records changes in place only.";
  const std::string send =
      "The patch is not smaller than the modified file: send the modified file itself instead.";
  auto note = [](const char *at) {
    return std::string("Note: most bytes differ from byte ") + at +
           " on, as after inserting or removing data there:";
  };
  struct Case {
    const char *what;
    std::string original, modified;
    std::vector<std::string> lines;
  } cases[] = {
      {"scattered edits in place",
       program,
       edited,
       {"Patch size: 1,221 bytes (1.2 KiB), 0.1 % of the larger file."}},
      {"16 bytes inserted in the middle",
       program,
       inserted(program, 614400, sixteen),
       {"Patch size: 653,769 bytes (638 KiB), 51.7 % of the larger file.", note("614,400"),
        shift_line}},
      {"16 bytes removed in the middle",
       inserted(program, 614400, sixteen),
       program,
       {"Patch size: 653,769 bytes (638 KiB), 51.7 % of the larger file.", note("614,400"),
        shift_line}},
      {"16 bytes inserted at 92 %",
       program,
       inserted(program, 1164396, sixteen),
       {"Patch size: 101,661 bytes (99.3 KiB), 8.0 % of the larger file.", note("1,164,396"),
        shift_line}},
      {"16 bytes inserted at 97 %",
       program,
       inserted(program, 1227678, sixteen),
       {"Patch size: 38,143 bytes (37.2 KiB), 3.0 % of the larger file."}},
      {"two lines inserted into a text",
       source,
       inserted(source, third_line, two_lines),
       {"Patch size: 38,447 bytes (37.5 KiB), 109.7 % of the larger file.", note("83"), shift_line,
        send}},
      {"a tail appended",
       program,
       program + noise(1900000, 3),
       {"Patch size: 1,907,442 bytes (1.8 MiB), 60.3 % of the larger file."}},
      {"cut to a tenth",
       program,
       program.substr(0, 126564),
       {"Patch size: 1,143,482 bytes (1.1 MiB), 90.3 % of the larger file.", send}},
      {"unrelated files",
       program,
       noise(1000000, 4),
       {"Patch size: 1,270,483 bytes (1.2 MiB), 100.4 % of the larger file.", note("0"), shift_line,
        send}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream("original", std::ios::binary) << c.original;
    std::ofstream("modified", std::ios::binary) << c.modified;
    RecordingSink sink;
    ASSERT_EQ(create_patch(sink, "p.kvt", "original", "modified"), FlowOutcome::success);
    std::vector<std::string> &events = sink.events;
    auto verdict = std::find(events.begin(), events.end(), "Patch created successfully.");
    ASSERT_NE(verdict, events.end());
    EXPECT_EQ(std::vector<std::string>(verdict + 1, events.end() - 1), c.lines);
    EXPECT_EQ(events.back(), "finish");
  }
}

} // namespace
