// Frame clock and random numbers: measures the time between main-loop passes with the
// millisecond tick, holds the game to at most one pass per 10 ms, and can be paused (while the
// window is minimised) without the paused time showing up as one long frame. The main loop
// ticks it once per pass; game logic reads its frame time, never the wall clock.
#pragma once
#include <cstdint>

constexpr uint32_t CLOCK_MIN_FRAME_MS = 10;    // a pass takes at least this long
constexpr uint32_t CLOCK_MAX_FRAME_MS = 1000;  // longer passes are measured as this

// ---- clock state (after clock_init: 10, 1, 100, 10, 1, 0, 0, 0, 0, 0) ----------------------
extern int32_t clock_frame_ms;      // duration of the last frame in ms (10..1000)
extern int32_t clock_frame_cs;      // the same in hundredths of a second
extern int32_t clock_fps;           // 1000 / clock_frame_ms
extern int32_t clock_total_ms;      // running sum of frame times in ms
extern int32_t clock_total_cs;      // running sum of clock_frame_cs
extern int32_t clock_frame_count;   // frames since clock_init
extern int32_t clock_frame_mod4;    // frame counter modulo 4
extern int32_t clock_frame_mod16;   // frame counter modulo 16
extern int32_t clock_pause_count;   // nesting count of pauses
extern uint32_t clock_last_tick;    // system tick of the last clock_tick (0 = none yet)
extern uint32_t clock_pause_start;  // system tick when the outermost pause began
extern uint32_t game_random_seed;   // 0 at start; never seeded (a test script's seed aside)

// Sets the start values (the first call also takes a test script's seed); returns 1.
int clock_init();
// One measurement: waits (sleeping, then spinning on the tick for the last millisecond) until
// at least 10 ms have passed since the last tick, then sets the frame time clamped to 1000 ms
// and steps the counters. Does nothing while paused.
void clock_tick();
// pause 1: pauses (nestable); returns the tick at which the outermost pause began, else the
// new count. pause 0: resumes; returns the new count, or when the outermost pause ends the
// paused time in ms (which the next tick does not measure); 0 when the clock was not paused.
uint32_t clock_pause(int pause);
// The next value of the global linear congruential sequence (seed * 1664525 + 1013904223).
// Callers shift the result right by 4 or more before masking it to their range.
uint32_t game_random();
// A 16-bit draw 0..65535: one game_random, its bits 4 to 19. Masking it with a mask below 0x10000
// draws exactly what masking game_random() >> 4 does.
inline int32_t game_random16() { return static_cast<int32_t>((game_random() >> 4) & 0xFFFF); }
// a := b - a for two high-resolution counter values.
void perf_counter_diff(uint64_t *a, uint64_t b);
