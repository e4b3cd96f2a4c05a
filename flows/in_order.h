// Work on many items at once, its results taken in the items' order: the
// folder flows read, patch and write files on several threads and log each
// file's line in the patch set's order.
#pragma once

#include <cstddef>
#include <functional>

// How many threads the folder flows work with.
unsigned worker_threads();

// Runs work(i) for every i below count on `threads` threads (on the caller's
// thread alone when 0, or when no thread can be had), taking the items in
// order and never more than `ahead` items past the last one done; calls
// done(i) on the caller's thread in order of i as each is worked, and tick()
// there about ten times a second while it waits. A done that returns false
// stops the run: no further item is begun, and those begun are finished but
// not handed to done. Returns the number of items done.
size_t run_in_order(size_t count, unsigned threads, size_t ahead,
                    const std::function<void(size_t)> &work,
                    const std::function<bool(size_t)> &done, const std::function<void()> &tick);
