// The page's entry points into the engine: the create and apply flows,
// `kvt check` and the page that carries a patch, the same code as the kvt
// tool's, reporting to the page's worker
// through the functions of `Module.kvtHost` (begin, log, progress, finish).
// The files are named as the user's files are named; the worker resolves the
// names (see system/web/file_io.cpp).
#include "flows/carried_page.h"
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
EM_JS(int, kvt_page_write, (const uint8 *bytes, size_t n), {
  return Module.kvtHost.outputWrite(0, HEAPU8.subarray(bytes, bytes + n)) ? 1 : 0;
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

// The carried page goes to the worker's output as the flows' outputs do.
class PageToWorker final : public PageOutput {
public:
  bool write(const uint8 *bytes, size_t n) override { return kvt_page_write(bytes, n) != 0; }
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

// What the set that a page carries changes, a line for each entry, for the
// page to list before it asks for the folder. 0 when the set reads whole.
EMSCRIPTEN_KEEPALIVE int kvt_web_list(const char *set) {
  PageSink sink;
  return log_set_changes(sink, set) ? 0 : 1;
}

// The page that carries a patch, for the create tab's "Save as a page that
// applies itself": the template and the patch lie in the engine's memory,
// where the worker put them, and the page goes to the worker's output. 0
// when the page was written whole.
EMSCRIPTEN_KEEPALIVE int kvt_web_page(const char *page_template, size_t template_size,
                                      const uint8 *patch, size_t patch_size, const char *name,
                                      double size_a, double size_b) {
  PageToWorker page;
  return write_carried_page(page_template, template_size, patch, patch_size, name, uint64(size_a),
                            uint64(size_b), page)
             ? 0
             : 1;
}
}
