// The flows' time estimate and the order in which they drive their sink.
#include "app/flows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(EstimateTime, RoundsToWholeSecondsAtOneSecondPerMebibyte) {
  struct Case {
    uint32 size, minutes, seconds;
  } cases[] = {
      {0, 0, 0},
      {524287, 0, 0},        // just under half a mebibyte
      {524288, 0, 1},        // half a mebibyte rounds up
      {1572864, 0, 2},       // 1.5 MiB: the half goes up
      {3 * 1048576, 0, 3},   // a create from 2 MiB and 3 MiB files estimates the larger
      {62914560, 1, 0},      // 60 MiB
      {4294967295u, 68, 16}, // the largest size
  };
  for (const Case &c : cases) {
    Estimate estimate = estimate_time(c.size);
    EXPECT_EQ(estimate.minutes, c.minutes) << c.size;
    EXPECT_EQ(estimate.seconds, c.seconds) << c.size;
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

} // namespace
