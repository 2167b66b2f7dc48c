// Test support for scripts that play the game through its menus in the race harness: key presses
// with the frames a screen change takes, and empty best-time tables.
#pragma once
#include "game/settings.h"
#include "tests/support/race_harness.h"

// A press and release of a key, then the frames a screen change takes.
inline void menu_press(int vk, int frames_after = 25) {
  harness_key(vk, true);
  harness_run_frames(2);
  harness_key(vk, false);
  harness_run_frames(frames_after);
}

// Empty best-time tables for a class and course: any finished race sets a record.
inline void menu_clear_best_times(int cls, int course) {
  for (int k = 0; k < BEST_RANKS; k++) {
    progress.race[cls][course][k] = {0xFFFFFFFFu, {'-', '-', '-'}, 1};
    progress.lap[cls][course][k] = {0xFFFFFFFFu, {'-', '-', '-'}, 1};
  }
}
