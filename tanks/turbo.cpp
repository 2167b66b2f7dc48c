// The turbo: starting it, the boost message and the flame's flicker.
#include "core/clock.h"
#include "game/classes.h"
#include "game/settings.h"
#include "tanks/tank_internal.h"

namespace {
int32_t flicker = 0;
int32_t flicker_frame = -1;
}  // namespace

void start_turbo(uint32_t id) {
  sTank *t = tank_data(id);
  if (!t) return;
  t->turbo_sweep_speed = 0;
  t->turbo_seq_ms = option_words[2] ? 1000 : 0;
  t->turbo_target = id;
  t->turbo_stage = 1;
  t->turbo_sent = 0;
  t->turbo_on = 1;
}

void update_turbo_flame(sTank *t) {
  const int32_t dt = tank_dt();
  if (tank_local_player(t) && t->turbo_stage != 8 && t->laps_done != 3) {
    // The boost comes partway into the sequence; the camera sweep itself is the chase camera's.
    t->turbo_seq_ms += option_words[2] ? -dt : dt;
    const bool due = option_words[2] ? t->turbo_seq_ms <= 0 : t->turbo_seq_ms >= 200;
    if (due && !t->turbo_sent) {
      msg_send(t->turbo_target, MSG_TURBO);
      t->turbo_sent = 1;
    }
    if (option_words[2] ? t->turbo_seq_ms <= 0 : t->turbo_seq_ms >= 1000) t->turbo_stage = 8;
  } else if (!tank_local_player(t) && !t->turbo_sent) {
    msg_send(t->turbo_target, MSG_TURBO);
    t->turbo_sent = 1;
  }
  if (t->turbo_sent && flicker_frame != clock_frame_count) {
    flicker_frame = clock_frame_count;
    flicker = static_cast<int32_t>((game_random() >> 4) & 63);
  }
}

void load_turbo_flame() { flicker_frame = -1; }
void reset_turbo_flame() { flicker = 0; }
void draw_turbo_flame(sTank *) {}
