// CD audio: the game's music tracks. The device is driven by command strings; the disc's audio
// tracks are listed once, a requested track is started from the main loop with a retry scheme
// that survives a missing disc, and the end of a track (a window message) schedules the
// track-finished callback, which cd_update calls in the next main-loop pass.
#pragma once
#include <cstdint>

#include "core/base/list.h"

using cd_callback_fn = void (*)(intptr_t argument, int zero);

// One audio track.
struct sCdTrack {
  int32_t track;
  char name[64];  // always empty
  int32_t flags;  // bit 0 audio
  int32_t minutes, seconds, frames;
};

constexpr int32_t CD_TRACK_AUDIO = 1;
constexpr int CD_RETRY_TICKS = 100;  // ticks between attempts while no disc answers

// ---- CD state ----------------------------------------------------------------------------------
extern int32_t cd_last_track;       // audio tracks + 1, 0 before or after a failed scan
extern int32_t cd_requested_track;  // asked for, not yet started (0 none)
extern int32_t cd_playing_track;    // started (0 none)
extern int32_t cd_stopped_track;    // last one stopped or abandoned
extern int32_t cd_countdown;        // ticks before the next attempt
extern int32_t cd_retry_state;      // 0..3
extern int32_t cd_silent_stop;      // swallow the next finish notice

// Opens the device and scans the tracks; 1, or 0 without audio tracks.
int cd_open();
// Stops silently and closes the device; the close command's result.
int cd_close();
// Stops the track; silent (1) swallows the finished callback. The request not yet started, or 0.
int cd_stop(int silent);
// Requests a track (stopping the one playing silently); the next cd_update starts it.
int cd_play_track(int track);
// Sets the callback run when a track ends.
void cd_set_finished_callback(cd_callback_fn fn, intptr_t argument);
// The per-pass step.
void cd_update();
// The window procedure hands every message here; only the CD notice counts.
void cd_notify(uint32_t message, uintptr_t wparam, intptr_t lparam);
// The record of a track (scanning first when there is no list), or null.
sCdTrack *cd_find_track(int track);
// Lists the disc's audio tracks: their number, 0 on failure.
int cd_scan_tracks();
void cd_free_tracks();
