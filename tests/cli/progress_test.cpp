// The progress line on its own: fed shares done at moments of a clock the test
// sets, it writes to a file what a terminal would be sent.
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Steps are replayed in order on a fresh progress line, and the bytes it wrote are compared with
// the expected text. The line reads its time through a callback from a variable, so the tests run
// without waiting. What it writes passes through one scratch file with a fixed name, so runs must
// not overlap in one directory.
const uint64_t mib = uint64_t(1) << 20, gib = uint64_t(1) << 30;

struct Step {
  enum { update, clear, start } what;
  uint64_t at_ms; // the clock's reading for this step
  uint64_t done = 0, total = 0;
};

// Runs the steps on a line created at 0 ms and returns what it wrote.
std::string run(const std::vector<Step> &steps, bool shown = true) {
  uint64_t now = 0;
  FILE *to = fopen("progress_line.txt", "w+b");
  EXPECT_NE(to, nullptr);
  if (!to) return "";
  {
    // The callback holds a reference to now, so setting now before a step is enough to move the
    // clock. The inner block ends the line's life while the file is still open.
    ProgressLine line(to, shown, [&now] { return now; });
    for (const Step &step : steps) {
      now = step.at_ms;
      if (step.what == Step::update) line.update(step.done, step.total);
      if (step.what == Step::clear) line.clear();
      if (step.what == Step::start) line.start();
    }
  }
  std::string text;
  // A stream opened for update must be repositioned between writing and reading.
  rewind(to);
  // An int holds EOF apart from all byte values.
  for (int c; (c = fgetc(to)) != EOF;) text += char(c);
  fclose(to);
  remove("progress_line.txt");
  return text;
}

Step update(uint64_t at_ms, uint64_t done, uint64_t total) {
  return {Step::update, at_ms, done, total};
}
Step clear(uint64_t at_ms) {
  return {Step::clear, at_ms};
}
Step start(uint64_t at_ms) {
  return {Step::start, at_ms};
}

TEST(ProgressLine, WhatItWritesAndWhen) {
  // Rates count from the last start: 3 MiB at 1200 ms is 2.5 MiB/s, and 1 MiB at 6000 ms after a
  // start at 5000 is 1.0. A line shorter by one character is written with one space after it, then
  // once more to bring the cursor back to its end.
  struct Case {
    const char *what;
    std::vector<Step> steps;
    std::string text;
  } cases[] = {
      {"nothing before a second", {update(0, mib, 4 * mib), update(999, 2 * mib, 4 * mib)}, ""},
      {"from a second on, the share and the rate so far",
       {update(999, mib, 4 * mib), update(1000, 2 * mib, 4 * mib)},
       "\r 50 % done, 2.0 MiB/s"},
      {"redrawn at most every 200 ms",
       {update(1000, 2 * mib, 4 * mib), update(1199, 3 * mib, 4 * mib),
        update(1200, 3 * mib, 4 * mib)},
       "\r 50 % done, 2.0 MiB/s\r 75 % done, 2.5 MiB/s"},
      {"a shorter line erases the rest of the longer one",
       {update(1000, 1234 * mib, 2468 * mib), update(20000, 2000 * mib, 2468 * mib)},
       "\r 50 % done, 1234.0 MiB/s\r 81 % done, 100.0 MiB/s \r 81 % done, 100.0 MiB/s"},
      {"cleared: spaces over the line, the cursor at its start",
       {update(1000, mib, 2 * mib), clear(1001), clear(1002)},
       "\r 50 % done, 1.0 MiB/s\r                     \r"},
      {"cleared, the next one is drawn at once",
       {update(1000, mib, 2 * mib), clear(1001), update(1002, 2 * mib, 2 * mib)},
       "\r 50 % done, 1.0 MiB/s\r                     \r\r100 % done, 2.0 MiB/s"},
      {"clearing without a line writes nothing", {update(500, mib, 2 * mib), clear(600)}, ""},
      {"a new start: another second to wait",
       {start(5000), update(5999, mib, 2 * mib), update(6000, mib, 2 * mib)},
       "\r 50 % done, 1.0 MiB/s"},
      {"a start clears the line",
       {update(1000, mib, 2 * mib), start(1001)},
       "\r 50 % done, 1.0 MiB/s\r                     \r"},
      {"a share is rounded down, 64-bit sizes",
       {update(4000, 5 * gib - 1, 5 * gib)},
       "\r 99 % done, 1280.0 MiB/s"},
      {"4 GiB of 5", {update(2000, 4 * gib, 5 * gib)}, "\r 80 % done, 2048.0 MiB/s"},
      {"nothing to do", {update(2000, 0, 0)}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(c.steps), c.text);
  }
}

TEST(ProgressLine, NotShownWritesNothing) {
  // The first update would draw a line if shown, so the empty result comes from the flag alone.
  EXPECT_EQ(run({update(1000, mib, 2 * mib), update(5000, 2 * mib, 2 * mib), clear(5001)}, false),
            "");
}

} // namespace
