// A fake millisecond clock for the platform's tick source: time moves only when the program sleeps
// (a sleep of 0 still moves it 1 ms) or the caller moves fake_clock_now. Header-only, so that the
// benchmarks use it without the tests' support library.
#pragma once
#include <cstdint>

#include "platform/plat_time.h"

inline uint32_t fake_clock_now = 100000;
inline uint32_t fake_clock_tick() { return fake_clock_now; }
inline void fake_clock_sleep(uint32_t ms) { fake_clock_now += ms ? ms : 1; }
// Makes the fake clock the platform's tick source.
inline void fake_clock_install() { plat_set_tick_source(fake_clock_tick, fake_clock_sleep); }
