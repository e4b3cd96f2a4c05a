// Draws and erases the progress line.
#include "cli/progress.h"

#include "system/file_system.h"

#include <chrono>

ProgressLine::ProgressLine(FILE *to, bool shown, Clock now)
    : to_(to), shown_(shown), now_(std::move(now)) {
  if (shown_) started_ = now_();
}

void ProgressLine::start() {
  clear();
  if (shown_) started_ = now_();
}

void ProgressLine::update(uint64 done, uint64 total) {
  if (!shown_ || total == 0) return;
  uint64 now = now_();
  uint64 elapsed = now - started_;
  if (elapsed < delay_ms) return;
  if (width_ > 0 && now - drawn_at_ < redraw_ms) return;
  if (done > total) done = total;
  unsigned percent = static_cast<unsigned>(static_cast<double>(done) * 100 / total);
  double rate = static_cast<double>(done) / (1 << 20) / (static_cast<double>(elapsed) / 1000);
  char text[64];
  int width = snprintf(text, sizeof text, "%3u %% done, %.1f MiB/s", percent, rate);
  // What the log printed so far comes first; the line then ends where it began.
  fflush(stdout);
  // An interrupt while the line is drawn erases all that it may show.
  set_interrupt_erase_width(width > width_ ? width : width_);
  fprintf(to_, "\r%s%*s", text, width_ > width ? width_ - width : 0, "");
  if (width_ > width) fprintf(to_, "\r%s", text);
  fflush(to_);
  width_ = width;
  drawn_at_ = now;
  set_interrupt_erase_width(width);
}

void ProgressLine::clear() {
  if (width_ == 0) return;
  fprintf(to_, "\r%*s\r", width_, "");
  fflush(to_);
  width_ = 0;
  set_interrupt_erase_width(0);
}

uint64 ProgressLine::steady_milliseconds() {
  using namespace std::chrono;
  return static_cast<uint64>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
