// The page that carries a patch: the page's template filled in with the
// patch's name, sizes and bytes, as kvt page writes it and as the page's
// create tab saves it.
#pragma once

#include "system/integers.h"

#include <cstddef>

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
// file of size_a bytes to one of size_b. The page shows the patch under the
// name of patch_path without its folder. The page's size in bytes; 0 when
// the template lacks its marks or the output refused a piece.
uint64 write_carried_page(const char *page_template, size_t template_size, const uint8 *patch,
                          size_t patch_size, const char *patch_path, uint64 size_a, uint64 size_b,
                          PageOutput &out);
