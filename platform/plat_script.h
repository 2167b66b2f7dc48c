// Test input: Windows virtual-key presses pushed as the SDL key events a player's keyboard would
// make, and the test script named by the environment variable KRAVOLT_TEST_SCRIPT, which the
// message pump plays as timed key events (optionally with a fixed frame step and a seed).
//
// Script lines ("#" starts a comment):
//   frame_ms <n>          every pump of the messages advances the clock by n ms
//   seed <n>              the game seeds its random numbers with n
//   <ms> down <key>       a key goes down at game time <ms> (ms since the first pump)
//   <ms> up <key>         and up again
//   <ms> press <key>      down, and up 100 ms later
//   <ms> quit             the window is closed
// Keys are virtual-key numbers (decimal or 0x..) or names: a-z, 0-9, left, right, up, down,
// space, enter, escape, tab, shift, ctrl, alt, pause, f1-f12.
#pragma once
#include <cstdint>

// Pushes the key event of a virtual key (0: unknown keys push nothing).
void plat_push_vk(int vk, int down);
// The virtual key of a script key name, or -1.
int plat_script_key(const char *name);
// The message pump's step: loads the script on the first call (only when the variable is set) and
// pushes the events that are due.
void plat_script_step();
// 1 with the script's seed in *seed when it gives one.
int plat_script_seed(uint32_t *seed);
// Tests: forgets the loaded script (the next step reads the variable again).
void plat_script_reset();
