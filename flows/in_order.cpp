// A pool of threads that works through items in order, the results handed
// back in that order.
#include "flows/in_order.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

unsigned worker_threads() {
  unsigned cores = std::thread::hardware_concurrency();
  if (cores < 2) return 2;
  return cores > 8 ? 8 : cores;
}

size_t run_in_order(size_t count, unsigned threads, size_t ahead,
                    const std::function<void(size_t)> &work,
                    const std::function<bool(size_t)> &done, const std::function<void()> &tick) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<bool> ready(count, false);
  size_t next_taken = 0, next_done = 0;
  bool stopping = false;
  if (ahead < 1) ahead = 1;

  auto worker = [&]() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stopping || next_taken < next_done + ahead; });
      if (stopping || next_taken >= count) return;
      size_t item = next_taken++;
      lock.unlock();
      work(item);
      lock.lock();
      ready[item] = true;
      changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) {
    try {
      pool.emplace_back(worker);
    } catch (...) {
      // No thread to be had: the others, or the caller alone, do the work.
      break;
    }
  }

  size_t finished = 0;
  for (; finished < count; ++finished) {
    if (pool.empty()) {
      work(finished);
    } else {
      std::unique_lock<std::mutex> lock(mutex);
      while (!ready[finished]) {
        if (changed.wait_for(lock, std::chrono::milliseconds(100)) == std::cv_status::timeout) {
          lock.unlock();
          tick();
          lock.lock();
        }
      }
    }
    if (!done(finished)) break;
    std::lock_guard<std::mutex> lock(mutex);
    next_done = finished + 1;
    changed.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
    changed.notify_all();
  }
  for (std::thread &thread : pool) thread.join();
  return finished;
}
