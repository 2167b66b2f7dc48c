// Millisecond tick, high-resolution counter and sleeping: the stand-in for GetTickCount and
// QueryPerformanceCounter. Tests can inject a tick source.
#pragma once
#include <cstdint>

// Milliseconds since an arbitrary start, wrapping at 2^32 (GetTickCount).
uint32_t plat_tick_ms();
// High-resolution counter and its frequency in counts per second.
uint64_t plat_perf_counter();
uint64_t plat_perf_frequency();
// Sleeps for about ms milliseconds (0 yields).
void plat_sleep_ms(uint32_t ms);

// Test hooks: replace the tick source and the sleep (null restores the real ones).
using plat_tick_fn = uint32_t (*)();
using plat_sleep_fn = void (*)(uint32_t ms);
void plat_set_tick_source(plat_tick_fn tick, plat_sleep_fn sleep);
