// Tank effects: the per-tank effect state, the warp effect slots and the effect steps that the
// physics and drawing call.
#include <algorithm>

#include "core/clock.h"
#include "graphics/particle.h"
#include "graphics/render.h"
#include "tanks/tank_internal.h"
#include "tanks/tank_needs.h"
#include "tanks/weapon.h"

namespace {

constexpr int WARP_SLOTS = 4;
struct sWarpSlot {
  uint32_t start;  // ms clock, 0 = free
  sTank *tank;     // the tank the slot follows (a takeover hands it on)
  int32_t streaks[3][3];
};
sWarpSlot warp_slots[WARP_SLOTS];
int warp_next_free = 0;

uint32_t rnd(uint32_t mask) { return (game_random() >> 4) & mask; }

void free_slot_streaks(sWarpSlot &s) {
  for (auto &arc : s.streaks)
    for (int32_t &h : arc)
      if (h >= 0) free_streak(h), h = -1;
}

}  // namespace

int32_t vec_octagon_length(const sVector *v) {
  int32_t c[3] = {iabs(v->x), iabs(v->y), iabs(v->z)};
  int big = 0;
  for (int i = 1; i < 3; i++)
    if (c[i] >= c[big]) big = i;
  int32_t sum = c[big];
  for (int i = 0; i < 3; i++)
    if (i != big) sum += c[i] / 4;
  return sum;
}

void tank_effects_reset(sTank *t) {
  for (sSmokePuff &p : t->smoke) p.life = 0;
  for (sSprayParticle &p : t->spray) p.life = 0;
  t->smoke_timer = t->smoke_turret_timer = t->smoke_hull_timer = 0;
  t->spray_timer = t->spray_side = 0;
  t->mark_active[0] = t->mark_active[1] = 0;
  t->skid_live = 0;
  t->splash_timer = 0;
  t->warp_ms = 0;
  t->warp_slot = -1;
}

void load_tankfx_textures() {
  for (sWarpSlot &s : warp_slots) {
    s.start = 0;
    s.tank = nullptr;
    for (auto &arc : s.streaks)
      for (int32_t &h : arc) h = -1;
  }
  warp_next_free = 0;
}

void start_warp_effect(sTank *t) {
  if (t->warp_ms != 0 && t->warp_slot >= 0 && t->warp_slot < WARP_SLOTS) {
    warp_slots[t->warp_slot].start = static_cast<uint32_t>(clock_total_ms);
    return;
  }
  int slot = warp_next_free;
  if (slot < 0 || slot >= WARP_SLOTS) {
    slot = 0;
    for (int i = 1; i < WARP_SLOTS; i++)
      if (warp_slots[i].start < warp_slots[slot].start) slot = i;
    stop_warp_effect(slot);
  }
  sWarpSlot &s = warp_slots[slot];
  // A slot taken from another tank leaves that tank without one.
  if (s.tank && s.tank != t && s.tank->warp_slot == slot) s.tank->warp_slot = -1;
  s.start = std::max<uint32_t>(1, static_cast<uint32_t>(clock_total_ms));
  s.tank = t;
  t->warp_slot = static_cast<int16_t>(slot);
  warp_next_free = -1;
  for (int i = 0; i < WARP_SLOTS; i++)
    if (warp_slots[i].start == 0) {
      warp_next_free = i;
      break;
    }
  for (auto &arc : s.streaks) {
    const sVector p{t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z};
    for (int32_t &h : arc) {
      sStreak st{};
      st.points[0] = {p.x + static_cast<int32_t>(rnd(2047)) - 1024, p.y,
                      p.z + static_cast<int32_t>(rnd(2047)) - 1024};
      st.points[1] = {p.x + static_cast<int32_t>(rnd(2047)) - 1024, p.y + 1000,
                      p.z + static_cast<int32_t>(rnd(2047)) - 1024};
      st.red0 = st.green0 = static_cast<uint8_t>(20 + rnd(127));
      st.blue0 = static_cast<uint8_t>(70 + rnd(127));
      st.red1 = st.green1 = st.red0;
      st.blue1 = st.blue0;
      st.blend = 1;
      h = add_streak(&st);
    }
  }
}

void stop_warp_effect(int slot) {
  if (slot < 0 || slot >= WARP_SLOTS) return;
  sWarpSlot &s = warp_slots[slot];
  free_slot_streaks(s);
  s.start = 0;
  s.tank = nullptr;
  warp_next_free = slot;
}

void tank_effects_move(sTank *from, sTank *to) {
  for (int i = 0; i < WARP_SLOTS; i++)
    if (warp_slots[i].tank == from) warp_slots[i].tank = to;
  // The old tank keeps no slot: it neither ticks, draws nor frees the new owner's streaks.
  from->warp_slot = -1;
}

void tank_effects_tick(sTank *t, uint32_t) {
  pickup_fx_tick(t);
  if (!split_screen) debris_bursts_step(t);
  wet_reflections_draw(t);
}

void tank_simple_effects(sTank *t) {
  if (t->spray_live) {
    for (sSprayParticle &p : t->spray) p.life = 0;
    t->spray_live = 0;
  }
  pickup_fx_tick(t);
  wet_reflections_draw(t);
  if (!split_screen) {
    debris_bursts_step(t);
    if (t->smoke_live) {
      for (sSmokePuff &p : t->smoke) p.life = 0;
      t->smoke_live = 0;
    }
  }
}

void tank_effects_draw(sTank *t) {
  pickup_fx_create(t);
  if (tank_local_player(t)) beacon_draw(t);
}
