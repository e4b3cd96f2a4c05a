// The progress line kvt shows on standard error while a long operation runs.
#pragma once

#include "system/integers.h"

#include <cstdio>
#include <functional>

// One line, rewritten in place with "\r": the share done and the rate so far.
// It appears only once an operation has run for a second, is redrawn at most
// every fifth of a second, and is erased before any other line is printed, so
// that the log reads as if it had never been there. Shown only on a terminal.
class ProgressLine {
public:
  // Milliseconds from any fixed moment; only differences count.
  using Clock = std::function<uint64()>;
  static constexpr uint64 delay_ms = 1000;
  static constexpr uint64 redraw_ms = 200;

  // `shown` false makes every call do nothing. The stream must outlive the line.
  ProgressLine(FILE *to, bool shown, Clock now = steady_milliseconds);

  // An operation begins: its time counts from now.
  void start();
  // `done` of `total` bytes are through.
  void update(uint64 done, uint64 total);
  // Erases the line, when there is one, leaving the cursor at its start.
  void clear();

  static uint64 steady_milliseconds();

private:
  FILE *to_;
  bool shown_;
  Clock now_;
  uint64 started_ = 0;
  uint64 drawn_at_ = 0;
  int width_ = 0; // characters on the line now; 0 when there is none
};
