// The game's words of the test script (platform/plat_script.h): the conditions a script waits on
// (menu screens, sessions found, players joined, the race running, the laps player 1 has finished,
// the network results page), the steps it runs (the autopilot, where a host listens, writing out
// its port and the network results table, a fatal error with the pool used up) and the autopilot
// that drives player 1's tank by its keys.
//
// Conditions (wait <s> <condition> [<arg>]):
//   screen <n>      the menus show screen n (its index in the menu file), ready for input
//   kind <k>        the menus show a screen of kind k, ready for input
//   state <n>       the front end's state is n
//   selected <n>    item n of the screen is selected
//   sessions [<n>]  a search has listed at least n sessions (1)
//   players <n>     the open session lists at least n players besides the server player
//   players_at_most <n>  a session is open and lists at most n players besides the server player
//   racing          a race runs (its frame hook, race_running set)
//   faded_in        a race runs and its opening fade is over (from then the pause key works)
//   net_results     the menus show a network results page
//   race_results    a race (not a demonstration) has ended and left its results
//   laps [<n>]      player 1's tank, in a race on a loaded course, has finished at least n laps
//                   (1), their times recorded
// Steps (<ms> <word> [<arg>]):
//   autopilot on [<file>]   player 1's tank drives for the gate after its waypoint, full throttle;
//                           each change of its keys is written to <file> ("<frame> <keys>" lines,
//                           keys: 1 left, 2 right, 4 throttle)
//   autopilot off           its keys go up
//   net_bind <addr[:port]>  where a hosted session listens (port 0: any free one)
//   write_port <file>       the hosting session's port, as a decimal line
//   write_results <file>    the network results table of the game just played, one line a player
//   write_race <file>       the last race's results (player 1's laps, time and place, then each
//                           computer tank's time and place), then the frame, the clock and where
//                           each tank of the running course is, with its laps
//   use_up_pool <text>      takes every block the pool still hands out, then stops the game with
//                           the fatal error <text>, as code that finds the pool empty does
//   show                    the front end's state, screen, selection, sessions, players and
//                           the other players' tanks a network game tracks, on standard output;
//                           in a network game on a loaded course also the crates it shares and
//                           the session's option;
//                           on a loaded course also player 1's tank: where it is, its velocity,
//                           waypoint, laps and the autopilot's keys (a failed wait shows too)
#pragma once
#include <cstdint>

// Hands the words above to the test script.
void script_hooks_install();
// The steps and conditions themselves (tests call them directly).
int script_check(const char *word, const char *arg);
int script_run(const char *word, const char *arg);
// The autopilot's keys for player 1's tank now (bits as above).
uint8_t script_autopilot_keys();
