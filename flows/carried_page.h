// The page that carries a patch or a patch set: the page's template filled
// in with the patch's name, sizes and bytes, as kvt page writes it and as the
// page's create tab saves it; and the lines of a set's entries that kvt info
// shows and the page lists.
#pragma once

#include "engine/patch_set.h"
#include "flows/flows.h"
#include "system/integers.h"

#include <cstddef>
#include <string>

// The largest patch a page carries: the browser holds the page's text, at two
// bytes a character, beside the patch's bytes (see docs/performance.md).
constexpr uint64 carried_page_limit = uint64(256) << 20;

// Where the page's bytes go, in pieces of at most 64 KiB; false when a piece
// could not be taken, which ends the page.
class PageOutput {
public:
  virtual bool write(const uint8 *bytes, size_t n) = 0;

protected:
  ~PageOutput() = default;
};

// Writes the page of `page_template` (which holds "@KVT_PATCH_FIELDS@" and
// "@KVT_PATCH_BYTES@" once each) that carries `patch`, a whole patch from a
// file of size_a bytes to one of size_b (both 0 for a set, whose page lists
// its entries instead). The page shows the patch under the
// name of patch_path without its folder. The page's size in bytes; 0 when
// the template lacks its marks or the output refused a piece.
uint64 write_carried_page(const char *page_template, size_t template_size, const uint8 *patch,
                          size_t patch_size, const char *patch_path, uint64 size_a, uint64 size_b,
                          PageOutput &out);

// One entry of a set as a line, as it changes from the old version to the
// new: "changed    'a.bin': 100 -> 120 bytes, patch 40 bytes".
std::string set_entry_line(const patch_set::Entry &entry);

// True when the bytes are a whole set: every entry reads back without a
// fault. (Each file's patch is checked where it is applied.)
bool set_is_whole(const uint8 *set, size_t n);

// Logs a line for each entry of the set at set_path that changes (files
// changed, added or removed, folders added or removed), for the page that
// carries the set. False, with the line that says why, when the set cannot
// be read whole.
bool log_set_changes(FlowSink &sink, const char *set_path);
