// CD audio: the game's music tracks, played, repeated and stopped; the end of a track arrives
// as a window message and is acted on by cd_update in the next main-loop pass.
#pragma once
#include <cstdint>

using cd_callback_fn = void (*)(intptr_t argument, int zero);

// Opens the device and scans the tracks; 1, or 0 without audio tracks.
int cd_open();
void cd_close();
// Stops the track; silent (1) calls no finished callback.
int cd_stop(int silent);
// Requests a track; the next cd_update starts it.
int cd_play_track(int track);
// Sets the callback run when a track ends.
void cd_set_finished_callback(cd_callback_fn fn, intptr_t argument);
// The per-pass step.
void cd_update();
// The window procedure hands every message here.
void cd_notify(uint32_t message, uintptr_t wparam, intptr_t lparam);
// The number of audio tracks plus one (0 before a scan or after a failed one).
extern int cd_last_track;
