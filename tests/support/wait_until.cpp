#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

bool wait_until(const char *what, const std::function<bool()> &holds, int cap_ms, int poll_ms) {
  const auto start = std::chrono::steady_clock::now();
  const auto until = start + std::chrono::milliseconds(cap_ms);
  for (;;) {
    // The time is read before the condition: a condition met in the last poll still counts.
    const bool last = std::chrono::steady_clock::now() >= until;
    if (holds()) return true;
    if (last) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
  }
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  ADD_FAILURE() << "waited " << waited << " ms (the cap) for: " << what;
  return false;
}
