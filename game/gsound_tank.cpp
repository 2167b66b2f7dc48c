// The tanks' sounds: weapon and pick-up sounds that a tank's next one cuts off, and the
// per-frame engine, horn, water, shield, turret, skid, landing, knock, clunk, reverse, suspension
// and airborne sounds driven from the tank's state.
#include "core/base/wrap.h"
#include "core/clock.h"
#include "core/controls.h"
#include "core/input.h"
#include "core/sound.h"
#include "frontend/net/net.h"
#include "game/gsound.h"
#include "game/gsound_local.h"
#include "game/mainloop.h"
#include "game/session.h"
#include "game/settings.h"
#include "tanks/tank.h"

namespace {

constexpr int ACTION_HORN = 9;
constexpr int32_t HORN_CHALLENGE_MS = 1000;
constexpr int32_t HORN_CONTACT = 2000;
constexpr int32_t REVERSE_BEEP_MS = 1000;
constexpr uint8_t SHIELD_PHASE_GROWING = 1;
constexpr uint8_t SHIELD_PHASE_SHRINKING = 4;

uint16_t clamp16(int64_t v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); }

bool playing(int32_t id) { return id != 0 && sound_is_playing(id); }

// Moves a playing sound to the tank; its descriptor, or null when it has ended.
sSoundDesc *follow(int32_t id, const sVector &p) {
  sSoundDesc *d = id ? sound_get_desc(id) : nullptr;
  if (d) d->position = p;
  return d;
}

void stop(int32_t *id) {
  if (*id) sound_stop(*id);
  *id = 0;
}

bool horn_key_down() {
  if (input_key_state(controls_keys[ACTION_HORN]) == 1) return true;
  int32_t button = controls_buttons[ACTION_HORN];
  return controls_config.use_joystick && button && input_key_state(button);
}

bool on_surface(const sTank *t, int32_t surface) {
  return t->surface_left == surface || t->surface_right == surface;
}

// The tank's weapon and pick-up sounds: a new one cuts off the one before.
int cut_and_play(int32_t *slot, int id, const sVector &p) {
  if (playing(*slot)) sound_stop(*slot);
  *slot = gsound_play(id, SOUND_POSITIONAL, 0xFFFF, &p, nullptr, 0);
  return *slot;
}

}  // namespace

int gsound_play_weapon(uint32_t tank, const sVector *position, int powerup_kind) {
  int id;
  switch (powerup_kind) {
    case POWERUP_MINE:
    case POWERUP_EMINE: id = GSND_CLANG; break;
    case POWERUP_HOMER: id = GSND_HOMING; break;
    case POWERUP_CONC: id = GSND_SHELL; break;
    case POWERUP_TURBO: id = GSND_TURBO; break;
    case POWERUP_SHIELD: return 0;
    default: id = GSND_FIRE; break;
  }
  sTank *t = tank ? tank_data(tank) : nullptr;
  sVector p = position ? *position : sVector{0, 0, 0};
  // Mines and turbos never cut a sound and are not remembered: two mines both clang.
  if (!t || id == GSND_CLANG || id == GSND_TURBO)
    return gsound_play(id, SOUND_POSITIONAL, 0xFFFF, &p, nullptr, 0);
  return cut_and_play(&t->weapon_sound, id, p);
}

int gsound_play_pickup(uint32_t tank) {
  sTank *t = tank_data(tank);
  if (!t) return 0;
  sVector p = {t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z};
  return cut_and_play(&t->pickup_sound, GSND_PICKUP, p);
}

void gsound_stop_shield(uint32_t tank) {
  if (sTank *t = tank_data(tank)) stop(&t->shield_sound);
}

void gsound_stop_tank_loops(uint32_t tank) {
  sTank *t = tank_data(tank);
  if (!t) return;
  stop(&t->skid_sound);
  stop(&t->water_sound);
  stop(&t->turret_sound);
}

void tank_sound_update(uint32_t tank) {
  sTank *t = tank_data(tank);
  if (!t) return;
  const int32_t frame = game_frame_ms;
  const sVector p = {t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z};
  const sVector v = {t->kv.velocity.x >> 6, t->kv.velocity.y >> 6, t->kv.velocity.z >> 6};
  const int64_t e = wrap::abs64(t->racing || clock_frame_count > 200 ? t->revs : t->free_revs);

  // 1. A player who has lost a network battle hears nothing of their own tank.
  if (game_mode == GAME_MODE_NET_BATTLE && t->is_player && net_battle_state == 1) {
    stop(&t->engine_sound);
    gsound_stop_tank_loops(tank);
    return;
  }

  // 2. Engine: started once and never restarted; its pitch follows the revs.
  uint16_t f = static_cast<uint16_t>(((static_cast<int64_t>(e) * 1700) >> 14) + 12000);
  if (t->engine_sound == 0) {
    t->engine_sound = gsound_play(
        GSND_ENGINE, SOUND_LOOP | SOUND_POSITIONAL | SOUND_VELOCITY | SOUND_FREQUENCY, 0xFFFF, &p, &v, f);
  } else if (sSoundDesc *d = follow(t->engine_sound, p)) {
    d->velocity = v;
    d->frequency = f;
  }

  // 3. Tanks on rails only run their engine.
  if (!t->physics_on) return;

  // 4-6. Horn: player 1's key; player 2 never honks; other tanks keep what their step asked.
  bool player1 = tank == player_tanks[0];
  if (player1)
    t->horn_wanted = horn_key_down() ? 1 : 0;
  else if (tank == player_tanks[1])
    t->horn_wanted = 0;
  if (t->horn_wanted && !t->horn_latch) {
    t->horn_latch = 1;
    if (playing(t->horn_sound)) sound_stop(t->horn_sound);
    t->horn_sound =
        gsound_play(player1 ? GSND_HORN_P1 : GSND_HORN_P2, SOUND_POSITIONAL, 0xFFFF, &p, nullptr, 0);
    if (player1) t->horn_timer = HORN_CHALLENGE_MS;
  } else if (!t->horn_wanted) {
    t->horn_latch = 0;
  }
  if (player1 && t->horn_timer != 0) {
    if (t->horn_timer > frame) {
      t->horn_timer = static_cast<int16_t>(t->horn_timer - frame);
    } else {
      // A second after player 1's horn, the jostled AI tanks answer it.
      for (uint32_t ai : ai_tanks)
        if (sTank *a = ai ? tank_data(ai) : nullptr; a && a->physics_on) a->contact_meter += HORN_CONTACT;
      t->horn_timer = 0;
    }
  }
  follow(t->horn_sound, p);

  // 7. Water.
  if (t->ground_extra_valid || on_surface(t, SURFACE_WATER)) {
    uint16_t vol = clamp16(e >> 2);
    if (!playing(t->water_sound))
      t->water_sound = gsound_play(GSND_WATER, SOUND_LOOP | SOUND_POSITIONAL, vol, &p, nullptr, 0);
    if (sSoundDesc *d = follow(t->water_sound, p)) d->volume = vol;
  } else {
    stop(&t->water_sound);
  }

  // 8. Shield: its pitch rises while it grows and falls while it shrinks.
  if (t->shield_strength > 0) {
    if (!playing(t->shield_sound))
      t->shield_sound = gsound_play(GSND_SHIELD, SOUND_LOOP | SOUND_POSITIONAL | SOUND_FREQUENCY, 0xFFFF, &p,
                                    nullptr, 22050);
    if (sSoundDesc *d = follow(t->shield_sound, p)) {
      if (t->shield_phase & SHIELD_PHASE_SHRINKING)
        d->frequency = static_cast<uint16_t>(d->frequency > 15050 ? d->frequency - 50 : 15000);
      else if (t->shield_phase & SHIELD_PHASE_GROWING)
        d->frequency = static_cast<uint16_t>(d->frequency < 29950 ? d->frequency + 50 : 30000);
    }
  } else {
    stop(&t->shield_sound);
  }

  // 9. Turret.
  if (t->turret_moving) {
    if (playing(t->turret_sound))
      follow(t->turret_sound, p);
    else
      t->turret_sound = gsound_play(GSND_TURRET, SOUND_LOOP | SOUND_POSITIONAL, 0xFFFF, &p, nullptr, 0);
  } else {
    stop(&t->turret_sound);
  }

  // 10. Skid on the road (not for a player with the tank boost).
  if (t->slide_rate != 0 && on_surface(t, SURFACE_TRACK) && !(option_words[4] && t->is_player)) {
    uint16_t vol = clamp16((wrap::abs64(t->slide_rate) - 50000) >> 1);
    if (!playing(t->skid_sound))
      t->skid_sound = gsound_play(GSND_SKID, SOUND_LOOP | SOUND_POSITIONAL, vol, &p, nullptr, 0);
    if (sSoundDesc *d = follow(t->skid_sound, p)) d->volume = vol;
  } else {
    stop(&t->skid_sound);
  }

  // 11. Hard landing.
  if (t->ground_force > 6000000 && !playing(t->ground_sound))
    t->ground_sound = gsound_play(GSND_TANK_GROUND, SOUND_POSITIONAL,
                                  clamp16((t->ground_force - 6000000) >> 6), &p, nullptr, 0);

  // 12. Knocks against the ground and objects: once per impulse above each threshold.
  int64_t k = static_cast<int64_t>(approx_length(&t->contact_impulse)) - 100000;
  if (k < 0) k = 0;
  if (k > 0 && !t->crash_latch) {
    gsound_play(GSND_CRASH, SOUND_POSITIONAL, clamp16(k >> 3), &p, nullptr, 0);
    t->crash_latch = 1;
  } else if (k == 0) {
    t->crash_latch = 0;
  }
  if (k > 300000 && !t->crash2_latch) {
    gsound_play(GSND_CRASH2, SOUND_POSITIONAL, clamp16(k >> 4), &p, nullptr, 0);
    t->crash2_latch = 1;
  } else if (k <= 300000) {
    t->crash2_latch = 0;
  }

  // 13. Knocks against tanks.
  int64_t c = static_cast<int64_t>(approx_length(&t->tank_impulse)) - 100000;
  if (c < 0) c = 0;
  if (c > 0 && !t->collide_latch) {
    gsound_play(GSND_COLLIDE, SOUND_POSITIONAL, clamp16(c >> 2), &p, nullptr, 0);
    t->collide_latch = 1;
  } else if (c == 0) {
    t->collide_latch = 0;
  }
  if (c > 200000 && !t->collide2_latch) {
    gsound_play(GSND_COLLIDE2, SOUND_POSITIONAL, clamp16((3 * c) >> 4), &p, nullptr, 0);
    t->collide2_latch = 1;
  } else if (c <= 200000) {
    t->collide2_latch = 0;
  }

  // 14. The clunk of surface 8, once per arrival.
  if (on_surface(t, SURFACE_SNOW)) {
    if (!t->clunk_latch) {
      gsound_play(GSND_CLUNK, SOUND_POSITIONAL, clamp16(e >> 2), &p, nullptr, 0);
      t->clunk_latch = 1;
    }
  } else {
    t->clunk_latch = 0;
  }

  // 15. Reverse beep.
  if (t->throttle < 0 && t->brake == 0) {
    if (!playing(t->reverse_sound) && t->reverse_timer < frame) {
      t->reverse_sound = gsound_play(GSND_REVERSE, SOUND_POSITIONAL, 0xFFFF, &p, nullptr, 0);
      t->reverse_timer = REVERSE_BEEP_MS;
    } else {
      t->reverse_timer = static_cast<uint16_t>(t->reverse_timer > frame ? t->reverse_timer - frame : 0);
    }
    follow(t->reverse_sound, p);
  } else {
    stop(&t->reverse_sound);
  }

  // 16. Suspension: louder and higher with the compression; a playing sound only rises.
  if (t->compression_sum > 450000) {
    int64_t d = 3 * static_cast<int64_t>(t->compression_sum) - 1350000;
    uint16_t j = clamp16(d >> 5);
    int64_t q = ((2 * d) >> 8) + 17000;
    uint16_t freq = static_cast<uint16_t>(q < 17000 ? 17000 : q > 25000 ? 25000 : q);
    if (sSoundDesc *s = playing(t->suspension_sound) ? follow(t->suspension_sound, p) : nullptr) {
      s->velocity = v;
      if (j > s->volume) s->volume = j;
      if (freq > s->frequency) s->frequency = freq;
    } else {
      t->suspension_sound =
          gsound_play(GSND_SUSPENSION, SOUND_POSITIONAL | SOUND_VELOCITY | SOUND_FREQUENCY, j, &p, &v, freq);
    }
  }

  // 17. A player's tank high above the ground (an option).
  if (option_words[1] && (tank == player_tanks[0] || tank == player_tanks[1])) {
    if (playing(t->rock_sound)) {
      follow(t->rock_sound, p);
    } else {
      int64_t ground = 0;
      for (const sTrackCorner &corner : t->corners) ground += corner.ground_height;
      if (t->phys_pos.y - ground / 4 > 3000)
        t->rock_sound =
            gsound_play(GSND_ROCK, SOUND_POSITIONAL | SOUND_FREQUENCY, 0xFFFF, &p, nullptr, 22050);
    }
  }

  // 18. The weapon and pick-up sounds follow the tank while they last.
  if (!follow(t->weapon_sound, p)) t->weapon_sound = 0;
  if (!follow(t->pickup_sound, p)) t->pickup_sound = 0;
}
