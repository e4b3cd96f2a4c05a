// The flows' time estimate and the order in which they drive their sink.
#include "app/flows.h"
#include "app/staged_output.h"

#include <gtest/gtest.h>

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

// The title comes first and finish once, after the verdict; the in-place flow
// logs its opening lines before the window is shown, and its replacing lines
// after finish.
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

  RecordingSink made;
  ASSERT_EQ(create_patch(made, "p.kvt", "a", "b"), FlowOutcome::success);
  RecordingSink in_place;
  EXPECT_EQ(apply_patch_in_place(in_place, "p.kvt", "a"), FlowOutcome::success);
  std::vector<std::string> &events = in_place.events;
  ASSERT_EQ(events.size(), 15u);
  EXPECT_EQ(events[2], "");
  EXPECT_EQ(events[3], "begin KVT : Apply patch");
  EXPECT_EQ(events[10], "Patch applied successfully.");
  EXPECT_EQ(events[11], "finish");
  EXPECT_EQ(events[12], "");
  EXPECT_EQ(events[13], "Replacing output file with temporary file ...");
  EXPECT_EQ(events[14], "Success!");
}

std::string read_file(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An output that replaces an existing file is written beside it first; a file
// that already has the name it would be written under is somebody's and stays.
TEST_F(FlowSinkTest, ReplacingAnOutputKeepsAFileOfItsStagingName) {
  RecordingSink made, applied;
  ASSERT_EQ(create_patch(made, "p.kvt", "a", "b"), FlowOutcome::success);
  std::ofstream("t", std::ios::binary) << "old";
  std::ofstream("t.ktm", std::ios::binary) << "keep";
  EXPECT_EQ(apply_patch(applied, "p.kvt", "a", "t", false), FlowOutcome::success);
  EXPECT_EQ(read_file("t"), "ABD");
  EXPECT_EQ(read_file("t.ktm"), "keep");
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

} // namespace
