// The page's entry points into the engine: the create and apply flows and
// `kvt check`, the same code as the kvt tool's, reporting to the page's worker
// through the functions of `Module.kvtHost` (begin, log, progress, finish).
// The files are named as the user's files are named; the worker resolves the
// names (see system/web/file_io.cpp).
#include "flows/exit_status.h"
#include "flows/flows.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, kvt_sink_begin, (const char *title), {
  Module.kvtHost.begin(UTF8ToString(title));
});
EM_JS(void, kvt_sink_log, (const char *text), {
  Module.kvtHost.log(UTF8ToString(text));
});
EM_JS(void, kvt_sink_progress, (double done, double total), {
  Module.kvtHost.progress(done, total);
});
EM_JS(void, kvt_sink_finish, (), {
  Module.kvtHost.finish();
});
// clang-format on

namespace {

// The page's status window. The engine runs in a worker, so the page keeps
// answering while it works: the warning that the window will not respond is
// left out, as kvt leaves it out.
class PageSink final : public FlowSink {
public:
  void begin(const char *title) override { kvt_sink_begin(title); }
  void log_line(const char *text) override { kvt_sink_log(text); }
  void finish() override { kvt_sink_finish(); }
  bool has_window() const override { return false; }
  void progress(uint64 done, uint64 total) override {
    kvt_sink_progress(double(done), double(total));
  }
};

} // namespace

// The codes are kvt's exit statuses: 0 written and verified, 1 nothing
// written, 3 written although a checksum disagreed.
extern "C" {

EMSCRIPTEN_KEEPALIVE int kvt_web_create(const char *patch, const char *original,
                                        const char *modified) {
  PageSink sink;
  return exit_status(create_patch(sink, patch, original, modified));
}

EMSCRIPTEN_KEEPALIVE int kvt_web_apply(const char *patch, const char *source, const char *target,
                                       int bypass) {
  PageSink sink;
  return exit_status(apply_patch(sink, patch, source, target, bypass != 0));
}

// kvt check shows in the status as the other operations do; the worker also
// gathers its lines for the box that shows the verdict. 0 when the patch
// applies to the file.
EMSCRIPTEN_KEEPALIVE int kvt_web_check(const char *patch, const char *file) {
  PageSink sink;
  return check_patch(sink, patch, file) == FlowOutcome::success ? 0 : 1;
}
}
