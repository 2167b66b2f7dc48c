// CD audio (see cd.h).
#include "core/cd.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "core/base/pool.h"
#include "core/base/wrap.h"
#include "platform/plat_cd.h"
#include "platform/plat_window.h"

// ---- CD state ----------------------------------------------------------------------------------
int32_t cd_last_track;       // count + 1
// Set by cd_play_track; cd_update clears it once the play command succeeds or the retry scheme
// gives up.
int32_t cd_requested_track;  // waiting to start
int32_t cd_playing_track;    // started
int32_t cd_stopped_track;    // last stopped
int32_t cd_countdown;        // ticks to the next attempt
int32_t cd_retry_state;      // where the retry scheme stands
int32_t cd_silent_stop;      // the next notice is swallowed

namespace {

// The highest track count accepted from the device; a larger reply fails the scan.
constexpr int MAX_TRACKS = 100;

sList *cd_track_list;  // sCdTrack addresses in track order; null before a scan

// finished_fn is the registered callback; cd_stop and cd_notify copy it into pending_fn, which
// cd_update later calls and clears.
cd_callback_fn finished_fn;
intptr_t finished_arg;
cd_callback_fn pending_fn;
intptr_t pending_arg;

int32_t send(const char *command, char *reply = nullptr, int n = 0) {
  return plat_cd_command(command, reply, n);
}

// A whole number of the reply, within limits: 1 when it parsed.
int parse_int(const char *&p, long lo, long hi, int32_t *out) {
  char *end;
  long v = std::strtol(p, &end, 10);
  if (end == p || v < lo || v > hi) return 0;
  *out = static_cast<int32_t>(v);
  p = end;
  return 1;
}

// This also drops the finished callback, so cd_set_finished_callback must be called after cd_open.
void clear_state() {
  cd_requested_track = cd_playing_track = cd_stopped_track = 0;
  cd_countdown = cd_retry_state = cd_silent_stop = 0;
  finished_fn = pending_fn = nullptr;
  finished_arg = pending_arg = 0;
}

}  // namespace

// The tracks are scanned before clear_state, so the state is reset only once the device and its
// audio tracks are usable.
int cd_open() {
  char reply[256];
  if (send("open cdaudio alias QUARL_CD", reply, sizeof reply) != 0) return 0;
  if (send("set QUARL_CD time format tmsf") != 0) return 0;
  if (cd_scan_tracks() == 0) return 0;
  clear_state();
  return 1;
}

// The silent stop arms a pending callback that clear_state then discards, so closing never reports
// a finished track.
int cd_close() {
  cd_stop(1);
  int32_t r = send("close QUARL_CD");
  clear_state();
  return r;
}

// Copying finished_fn into pending_fn makes cd_update report the stop on the next pass, unless
// silent is set, in which case cd_update or cd_notify swallows it.
int cd_stop(int silent) {
  int32_t requested = cd_requested_track;
  if (cd_playing_track || cd_requested_track) {
    if (cd_playing_track) {
      send("stop QUARL_CD");
      cd_stopped_track = cd_playing_track;
      cd_playing_track = 0;
    }
    if (cd_requested_track) {
      cd_stopped_track = cd_requested_track;
      cd_requested_track = 0;
    }
    pending_fn = finished_fn;
    pending_arg = finished_arg;
    cd_silent_stop = silent;
  }
  return requested;
}

// The new request starts on the next cd_update, because the countdown is 0.
int cd_play_track(int track) {
  int r = cd_stop(1);
  cd_requested_track = track;
  cd_countdown = 0;
  return r;
}

void cd_set_finished_callback(cd_callback_fn fn, intptr_t argument) {
  finished_fn = fn;
  finished_arg = argument;
}

// The device's end-of-play notice arms the callback for cd_update, except after a silent stop,
// which consumes the notice.
void cd_notify(uint32_t message, uintptr_t, intptr_t) {
  if (message != PLAT_MSG_CD_NOTIFY) return;
  if (cd_silent_stop) {
    pending_fn = nullptr;
    cd_silent_stop = 0;
  } else {
    pending_fn = finished_fn;
    pending_arg = finished_arg;
  }
}

void cd_update() {
  if (pending_fn) {
    cd_callback_fn fn = pending_fn;
    pending_fn = nullptr;
    if (cd_silent_stop)
      cd_silent_stop = 0;
    else
      fn(pending_arg, 0);
  }
  if (!cd_requested_track) return;
  // Read as unsigned, as the device layer always has: -1 (set after each attempt) also waits,
  // but every path that keeps the request sets the countdown anew.
  if (static_cast<uint32_t>(cd_countdown) > 0) {
    cd_countdown = wrap::sub(cd_countdown, 1);
    return;
  }
  cd_countdown = -1;
  // State 0 or 2 tries to play; a failure from 0 waits CD_RETRY_TICKS and goes to 1, which rescans
  // until it succeeds and then goes to 2; a failure from 2, or a track that is not audio, goes to
  // 3, which abandons the request.
  switch (cd_retry_state) {
    case 0:
    case 2: {
      sCdTrack *t = cd_find_track(cd_requested_track);
      if (t && !(t->flags & CD_TRACK_AUDIO)) {
        cd_retry_state = 3;
        cd_countdown = 0;
        break;
      }
      if (t) {
        char command[96];
        // In the tmsf format set by cd_open, this plays from the start of the track to its own
        // length within it, so only that track sounds.
        std::snprintf(command, sizeof command, "play QUARL_CD from %d to %d:%d:%d:%d notify", t->track,
                      t->track, t->minutes, t->seconds, t->frames);
        if (send(command) == 0) {
          cd_playing_track = cd_requested_track;
          cd_requested_track = 0;
          break;
        }
      }
      cd_retry_state++;
      cd_countdown = cd_retry_state == 1 ? CD_RETRY_TICKS : 0;
      break;
    }
    case 1:
      if (cd_scan_tracks()) {
        cd_retry_state = 2;
        cd_countdown = 0;
      } else {
        cd_countdown = CD_RETRY_TICKS;
      }
      break;
    default:
      // A non-silent stop moves the request to cd_stopped_track and schedules the finished
      // callback.
      cd_stop(0);
      cd_countdown = 0;
      cd_retry_state = 0;
      break;
  }
}

sCdTrack *cd_find_track(int track) {
  if (!cd_track_list && cd_scan_tracks() == 0) return nullptr;
  if (!cd_track_list) return nullptr;
  for (sListNode *n = cd_track_list->next; n != cd_track_list; n = n->next) {
    auto *t = reinterpret_cast<sCdTrack *>(n->data);
    if (t->track == track) return t;
  }
  return nullptr;
}

// Each record goes back to the pool with its own size before the list is destroyed.
void cd_free_tracks() {
  if (!cd_track_list) return;
  while (cd_track_list->next != cd_track_list)
    pool_free(reinterpret_cast<sCdTrack *>(list_pop_front(cd_track_list)), sizeof(sCdTrack));
  list_destroy(cd_track_list);
  cd_track_list = nullptr;
}

int cd_scan_tracks() {
  cd_free_tracks();
  cd_last_track = 0;
  char reply[256];
  int32_t count;
  const char *p = reply;
  if (send("status QUARL_CD number of tracks", reply, sizeof reply) != 0 ||
      !parse_int(p, 0, MAX_TRACKS, &count) || count == 0)
    return 0;
  int found = 0;
  for (int i = 1; i <= count; i++) {
    char command[64];
    std::snprintf(command, sizeof command, "status QUARL_CD type track %d", i);
    // Tracks that are not audio are left out of the list, so cd_find_track returns null for them.
    if (send(command, reply, sizeof reply) != 0 || strcasecmp(reply, "audio") != 0) continue;
    std::snprintf(command, sizeof command, "status QUARL_CD length track %d", i);
    if (send(command, reply, sizeof reply) != 0) continue;
    int32_t m, s, f;
    p = reply;
    if (!parse_int(p, 0, 9999, &m) || *p++ != ':' || !parse_int(p, 0, 59, &s) || *p++ != ':' ||
        !parse_int(p, 0, 74, &f))
      continue;
    // Tracks shorter than one second are skipped.
    if (m == 0 && s == 0) continue;
    if (!cd_track_list && !(cd_track_list = list_new())) return 0;
    auto *t = static_cast<sCdTrack *>(pool_alloc_zeroed(sizeof(sCdTrack)));
    if (!t) continue;
    *t = sCdTrack{i, {}, CD_TRACK_AUDIO, m, s, f};
    // Inserting before the head puts the record last, so the list stays in ascending track order.
    if (!list_insert_before(reinterpret_cast<uintptr_t>(t), cd_track_list)) {
      pool_free(t, sizeof *t);
      continue;
    }
    found++;
  }
  if (!found) return 0;
  // For example, twelve audio tracks give 13.
  cd_last_track = found + 1;
  return found;
}
