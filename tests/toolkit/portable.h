// portable.h -- helpers for the toolkit's tests on every backend: pumping through the toolkit,
// polling, and recording the events a slot receives. Public header only.
#pragma once

#include "toolkit/libtavo.h"

#include <chrono>
#include <thread>
#include <vector>

namespace rig {

// Dispatches through the toolkit every event already queued.
inline void pump() {
  while (libtavo::toolkit().pending()) libtavo::toolkit().run();
}

// Pumps and polls until `done` holds or `seconds` have passed; returns whether it held.
// Native windows take a moment to react, so tests never sleep a fixed time.
template <typename Condition>
bool wait_until(Condition done, double seconds = 5) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A new widget that lives for the whole run, as the program's do: it stays reachable, so that
// no leak check takes it for lost.
template <typename T>
T &make() {
  static std::vector<void *> *kept = new std::vector<void *>;
  T *made = new T;
  kept->push_back(made);
  return *made;
}

// Records every event a slot receives.
struct Recorder {
  int calls = 0;
  libtavo::Event last{};
  uintptr_t result = 0; // what the handler answers

  uintptr_t handle(libtavo::Event event) {
    calls++;
    last = event;
    return result;
  }
  libtavo::Slot slot() { return orva::bind_member(&Recorder::handle, this); }
};

} // namespace rig
