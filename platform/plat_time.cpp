/*
 * Gives a millisecond tick and a sleep that go to injected test functions when set, and to
 * std::chrono otherwise. The performance counter always reads steady_clock in nanoseconds, which
 * is why its frequency is fixed at 10^9.
 */
#include "platform/plat_time.h"

#include <chrono>
#include <thread>

static plat_tick_fn tick_source;    // injected tick (tests), null for the real clock
static plat_sleep_fn sleep_source;  // injected sleep (tests), null for the real one

static uint64_t steady_ns() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

uint32_t plat_tick_ms() {
  if (tick_source) return tick_source();
  // The cast to 32 bits wraps the count about every 49.7 days (2^32 ms).
  return static_cast<uint32_t>(steady_ns() / 1000000u);
}

uint64_t plat_perf_counter() { return steady_ns(); }
uint64_t plat_perf_frequency() { return 1000000000u; }

void plat_sleep_ms(uint32_t ms) {
  if (sleep_source) {
    sleep_source(ms);
    return;
  }
  if (ms == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void plat_set_tick_source(plat_tick_fn tick, plat_sleep_fn sleep) {
  tick_source = tick;
  sleep_source = sleep;
}
