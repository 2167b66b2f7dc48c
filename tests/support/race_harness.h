// The race harness: runs the real game in the test process, headless, on a fresh copy of the
// sample installation. Start-up is the game's own (RES.DAT, the command line, app_startup, then
// load_all as the end of the movie chain); each pass of the main loop advances a fake clock by a
// set frame time (20 ms unless the test says otherwise); frames are drawn through the device, or
// go to the null driver when a test asks; sounds go through the offline mixer (no
// audio thread); game randomness starts from fixed seeds;
// keys go in as the platform's key events; races start as the menus start them. The game starts
// once per process: a later harness_start goes back to the menus with fresh seeds.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sHarnessConfig {
  int frame_ms = 20;               // game time per pass
  uint32_t seed = 1;               // every seed_random of the race; game_random starts from 0
  std::vector<std::string> args;   // command-line words (as the game's command line)
  bool menus_start_races = false;  // the stand-in menus start a race by themselves
  bool draw = true;                // frames drawn through the device; false: the null driver
                                   // (much faster, but no texture loads)
};

// Copies the sample installation into a folder of its own (named after the running test), makes
// it current and starts the game there: the data are loaded and the menus entered. A test that
// asks for drawing after an earlier test of the process started the game without it is skipped
// (a fixture's set-up checks IsSkipped() before going on).
void harness_start(const sHarnessConfig &config = {});
// The folder of the copy.
const std::string &harness_dir();
// Passes of the main loop run since the start.
int64_t harness_frames();
// Runs n passes of the main loop.
void harness_run_frames(int n);
// Runs passes until done() is true (checked before each pass) or max passes ran; the passes run.
int harness_run_until(const std::function<bool()> &done, int max_passes);
// Starts a race as the menus do (game mode, class, course, player 1's tank number and file,
// race_start_pending) and runs the pass that loads it.
void harness_start_race(const char *course, int game_mode, int vehicle_class, int tank_number);
// A key (Windows virtual-key number) goes down or up through the platform's key events; the next
// pass sees it.
void harness_key(int vk, bool down);
// The frame time of the next passes.
void harness_set_frame_ms(int ms);
// The player's autopilot: while on, each pass first steers player 1's tank for the gate after its
// current waypoint at full throttle, through player 1's bound keys (left, right, throttle), while
// a race is loaded; between races, and when turned off, those keys are up.
void harness_autopilot(bool on);
