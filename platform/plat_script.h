// Test input: Windows virtual-key presses pushed as the SDL key events a player's keyboard would
// make, and the test script named by the environment variable KRAVOLT_TEST_SCRIPT, which the
// message pump plays as timed key events (optionally with a fixed frame step and a seed), typed
// text, waits on conditions of the game and steps the game runs.
//
// Script lines ("#" starts a comment; other lines are ignored):
//   frame_ms <n>          every frame advances the clock by n ms (every pump, until the game
//                         gives its frame count), and the sound mixer with it
//   seed <n>              the game seeds its random numbers with n
//   <ms> down <key>       a key goes down at <ms> of game time (see below)
//   <ms> up <key>         and up again
//   <ms> press <key>      down, and up 100 ms later
//   <ms> type <text>      the text arrives as typed characters (the rest of the line, no blanks)
//   <ms> quit             the window is closed
//   <ms> <word> [<arg>]   a step of the game's own (plat_script_set_hooks): an unknown word only
//                         gets a warning on standard error
//   wait <s> <condition> [<arg>]
//                         waits, once every earlier line has run, until the game says the
//                         condition holds; <s> seconds of the real clock at most, else the run
//                         fails: the game's "show" step tells where it stood, then the reason
//                         goes to standard error and the run ends with exit status 5
//                         (PLAT_SCRIPT_FAILED). Times of the lines after a wait count from the
//                         moment it was met; before the first wait, from the first pump.
// Keys are virtual-key numbers (decimal or 0x..) or names: a-z, 0-9, left, right, up, down,
// space, enter, escape, tab, shift, ctrl, alt, pause, f1-f12.
// Waits count real time because a network game's time-outs count frame time, which two processes
// spend at their own rates; such scripts leave frame_ms out and run on the real clock.
#pragma once
#include <cstdint>

constexpr int PLAT_SCRIPT_FAILED = 5;  // exit status of a run whose script failed

// The game's words: check answers a wait's condition (1 met, 0 not yet); run carries out a step
// (0: the word is unknown); pass runs on every pump while a script plays; frame gives the game's
// frame count, and then the script changes at most one key a frame, so that a frame slower than
// a key press still sees the key down (null: none of these).
struct sPlatScriptHooks {
  int (*check)(const char *word, const char *arg);
  int (*run)(const char *word, const char *arg);
  void (*pass)();
  int (*frame)();
};
void plat_script_set_hooks(const sPlatScriptHooks *hooks);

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
// Tests: what a failed wait does with its message in place of ending the process (null: end it).
void plat_script_set_fail(void (*fail)(const char *message));
