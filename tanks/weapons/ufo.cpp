// The Ufo: summoning, the grab, carry and set-down of a race, the hold of the network battle.
#include "tanks/weapons/ufo.h"

#include <algorithm>

#include "core/base/fatal.h"
#include "frontend/net/net.h"
#include "game/classes.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/race.h"
#include "game/session.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/weapons_local.h"

// ---- Ufo state -------------------------------------------------------------------------------------
sClass *ufo_class = nullptr;
// ufo_beam_height is measured once, by ufo_init, from the beam mesh bounds times 8; ufo_waypoints
// is created by register_ufo_class.
sTexture *ufo_texture = nullptr;
int32_t ufo_beam_height = 0;
sList *ufo_waypoints = nullptr;

namespace {

// Beam rotation per frame is BEAM_SPIN * ms >> 8; for example, 16 ms turns it by 567.
constexpr int32_t BEAM_SPIN = 9085;

sShapeMesh *ufo_beam_mesh() { return ingame_meshes[3]; }

// The victim's world head while it is still the object the Ufo was sent for.
sWorldData *victim_of(const sUfoData *u) {
  // The class is compared with the one recorded at spawn, so an id that now names a different
  // object yields null.
  if (!u->victim || !u->victim_class || object_class(u->victim) != u->victim_class) return nullptr;
  return world_data(u->victim);
}

void approach(sUfoData *u, int32_t h) {
  // Eases the saucer toward h + beam height - 1500, so the beam hangs down to about h.
  fix_approach(&u->saucer.y, wrap::sub(wrap::add(h, ufo_beam_height), 1500), sDamp{3, 1, 7});
}

void release_waypoint(sUfoData *u) {
  // Takes the held waypoint out of the shared list, if there is one, and forgets it.
  if (u->held_waypoint && ufo_waypoints) list_remove(u->held_waypoint, ufo_waypoints);
  u->held_waypoint = 0;
}

void tint(const sUfoData *u) {
  // No tint is set while the screen is fading out; a flash of 0 clears the viewport's tint.
  if (fade_out_time != 0) return;
  if (u->flash)
    set_screen_tint(1, u->viewport, 1, u->flash, 255, 255, 255);
  else
    set_screen_tint(0, u->viewport, 1, 0, 0, 0, 0);
}

// Setting gone stops ufo_update from calling the tick again before the kill takes effect.
void leave(uint32_t id, sUfoData *u) {
  u->gone = 1;
  msg_send(id, MSG_KILL);
  if (special_draw_list) list_remove(id, special_draw_list);
}

void beam_step(sUfoData *u) {
  if (!(u->flags & UFO_BEAM)) return;
  // The beam spins and sits one beam height below the saucer, so its top meets the saucer.
  fix_mat_rotate_y(&u->kv.world.matrix, (BEAM_SPIN * game_frame_ms) >> 8);
  u->kv.world.base.x = u->saucer.x;
  u->kv.world.base.y = wrap::sub(u->saucer.y, ufo_beam_height);
  u->kv.world.base.z = u->saucer.z;
}

bool is_racing_tank(uint32_t id) { return object_is_a(id, plyrtank_class) || object_is_a(id, aitank_class); }

// Lifts the victim away (its racing toggled off) or sets it down again (toggled back). The state
// is the tank's: a second Ufo that grabs a tank already lifted (a second UFO shell during the
// first grab) neither toggles it again nor puts it back while the other still carries it.
void lift(sUfoData *u, bool up) {
  // Calling twice with the same direction does nothing.
  if (u->lifted == up) return;
  u->lifted = up;
  sTank *t = weapons::live_tank(u->victim);
  // A victim that is not a live tank is toggled directly, with no count kept.
  if (!t) {
    msg_send(u->victim, MSG_TOGGLE_LIFTED);
    return;
  }
  if (up) {
    if (t->ufo_lifted++ == 0) msg_send(u->victim, MSG_TOGGLE_LIFTED);
  } else if (t->ufo_lifted > 0 && --t->ufo_lifted == 0) {
    msg_send(u->victim, MSG_TOGGLE_LIFTED);
  }
}

int ufo_init(uint32_t id, intptr_t, intptr_t) {
  // The parent's init runs first; the beam height is measured once, by the first Ufo created after
  // the mesh is loaded.
  const int r = super_call(kvworld_class, id);
  if (ufo_beam_height == 0 && ufo_beam_mesh()) {
    sVector lo, hi;
    mesh_bounds(ufo_beam_mesh(), &lo, &hi);
    ufo_beam_height = (hi.y - lo.y) * 8;
  }
  return r;
}

int ufo_update(uint32_t id, intptr_t, intptr_t) {
  sUfoData *u = ufo_data(id);
  // tick is set by spawn_ufo to ufo_tick or ufo_battle_tick.
  if (u && !u->gone && u->tick) u->tick(id);
  return 0;
}

int ufo_draw(uint32_t id, intptr_t, intptr_t) {
  sUfoData *u = ufo_data(id);
  if (!u) return 0;
  if ((u->flags & UFO_BEAM) && ufo_beam_mesh()) {
    // The depth bias is set before the beam is drawn; the saucer sprite is drawn in every case.
    mesh_depth_bias = -10;
    set_mesh_blend(0);
    const sVector p{u->kv.world.base.x, u->kv.world.base.y, u->kv.world.base.z};
    draw_mesh(ufo_beam_mesh(), &p, &u->kv.world.matrix);
  }
  draw_sprite3d(&u->saucer);
  return 0;
}

int ufo_kill(uint32_t id, intptr_t, intptr_t) {
  const int r = super_call(kvworld_class, id);
  sUfoData *u = ufo_data(id);
  // In a network session, the local player's tank forgets holding_ufo if it still names this Ufo.
  if (u && net_in_session && victim_of(u) && u->victim == player_tanks[0])
    if (sTank *t = weapons::live_tank(u->victim); t && t->holding_ufo == id) t->holding_ufo = 0;
  return r;
}

}  // namespace

// ---- race ------------------------------------------------------------------------------------------

void ufo_tick(uint32_t id) {
  sUfoData *u = ufo_data(id);
  if (!u) return;
  const int32_t dt = game_frame_ms;
  sWorldData *v = victim_of(u);
  // Clearing GRAB and CARRY sends the Ufo into the rising branch below in this same tick, which is
  // the only branch that does not read v.
  if (!v && (u->flags & (UFO_GRAB | UFO_CARRY))) {
    // The victim was deleted in flight: leave at once, sending it nothing more.
    u->flags &= ~(UFO_GRAB | UFO_CARRY | UFO_BEAM);
    release_waypoint(u);
  }
  if (u->flags & UFO_GRAB) {
    u->saucer.x = v->base.x, u->saucer.z = v->base.z;
    approach(u, v->base.y);
    // Capped at 30000 to stay within int16_t.
    u->timer = static_cast<int16_t>(std::min(30000, u->timer + dt));
    // After 800 ms the victim is held, made non-collidable and beamed; it is lifted after 1000 ms
    // for a player tank or 2500 ms for others, and player victims also wait for a full white
    // flash.
    if (u->timer > 800) {
      const int32_t lift_after = object_is_a(u->victim, plyrtank_class) ? 1000 : 2500;
      if (!(u->flags & UFO_HOLDING)) {
        msg_send1(u->victim, MSG_SET_HELD, 1);
        msg_send1(u->victim, MSG_SET_COLLIDABLE, 0);
        u->flags |= UFO_BEAM | UFO_HOLDING;
      }
      if (u->timer > lift_after && (!(u->flags & UFO_PLAYER_VICTIM) || u->flash == 255)) {
        msg_send1(u->victim, MSG_SET_ACTIVE, 0);
        lift(u, true);
        // A regrab's old waypoint leaves the list first, so that the relocation may take it.
        if (is_racing_tank(u->victim)) release_waypoint(u);
        // MSG_RELOCATE returns the drop height; for racing tanks, the tank's new current waypoint
        // is then held in ufo_waypoints.
        u->drop_point.y = msg_send1(u->victim, MSG_RELOCATE, msg_arg(&u->drop_point));
        if (is_racing_tank(u->victim)) {
          u->held_waypoint = tank_data(u->victim)->current_waypoint;
          if (ufo_waypoints && u->held_waypoint) list_insert_before(u->held_waypoint, ufo_waypoints);
        }
        u->timer = 0;
        u->flags = (u->flags & ~(UFO_GRAB | UFO_BEAM)) | UFO_CARRY;
        if (special_draw_list) list_remove(u->victim, special_draw_list);
      }
      // After 1400 ms the flash rises 1 per ms, reaching 255 at about 1655 ms.
      if ((u->flags & UFO_PLAYER_VICTIM) && u->timer > 1400) {
        u->flash = static_cast<int16_t>(std::min(255, u->flash + dt));
        if (fade_out_time == 0) set_screen_tint(1, u->viewport, 1, u->flash, 255, 255, 255);
      }
    }
  } else if ((u->flags & UFO_CARRY) && !u->arrived) {
    // The player's view is white by now, so the Ufo simply counts 200 ms and arrives.
    if (object_is_a(u->victim, plyrtank_class)) {
      u->timer = static_cast<int16_t>(u->timer + dt);
      if (u->timer > 200) {
        u->arrived = 1;
        u->flags |= UFO_BEAM;
        u->timer = 0;
      }
    } else {
      // The saucer's offset from the AI victim loses a quarter (at most 1500) plus about 20 per
      // ms; for example, dx 8000 becomes 6000 and then 5680 at dt 16. A sign change snaps it to 0.
      int32_t dx = wrap::sub(u->saucer.x, v->base.x), dz = wrap::sub(u->saucer.z, v->base.z);
      int32_t sx = dx >> 2, sz = dz >> 2;
      while (sx > 3000 || sz > 3000) sx >>= 1, sz >>= 1;
      sx = std::clamp(sx, -1500, 1500);
      sz = std::clamp(sz, -1500, 1500);
      dx -= sx, dz -= sz;
      const int32_t dx0 = dx, dz0 = dz;
      const int32_t d = fix_dist_2d(dx, dz);
      if (d != 0) {
        dx += static_cast<int32_t>(int64_t{-20} * dx * dt / d);
        dz += static_cast<int32_t>(int64_t{-20} * dz * dt / d);
      }
      if ((dx0 > 0 && dx < 0) || (dx0 < 0 && dx > 0)) dx = 0;
      if ((dz0 > 0 && dz < 0) || (dz0 < 0 && dz > 0)) dz = 0;
      u->saucer.x = wrap::add(v->base.x, dx), u->saucer.z = wrap::add(v->base.z, dz);
      approach(u, u->drop_point.y);
      // Arrival comes only when both offsets are exactly 0.
      if (dx == 0 && dz == 0) {
        u->arrived = 1;
        u->flags |= UFO_BEAM;
      }
    }
  } else if (u->flags & UFO_CARRY) {
    u->saucer.x = v->base.x, u->saucer.z = v->base.z;
    approach(u, u->drop_point.y);
    // On the first set-down tick the victim is reactivated and put back in the special draw list.
    if (!(u->flags & UFO_SET_DOWN)) {
      msg_send1(u->victim, MSG_SET_ACTIVE, 1);
      u->flags |= UFO_SET_DOWN;
      if (special_draw_list) list_add_unique(u->victim, special_draw_list);
    }
    u->timer = static_cast<int16_t>(std::min(30000, u->timer + dt));
    // Release waits for 700 ms, a faded flash and a clear drop area.
    if (u->timer > 700 && u->flash == 0 && !ufo_drop_blocked(u->victim)) {
      msg_send1(u->victim, MSG_SET_COLLIDABLE, 1);
      lift(u, false);
      msg_send1(u->victim, MSG_SET_HELD, 0);
      u->flags &= ~(UFO_CARRY | UFO_BEAM);
    }
    if ((u->flags & UFO_PLAYER_VICTIM) && u->flash != 0) {
      // The flash fades 1 per ms, redrawn through tint.
      u->flash = static_cast<int16_t>(std::max(0, u->flash - dt));
      tint(u);
    }
  } else {
    // Rise speed grows 2 per ms and the height grows by dt * speed >> 5; above UFO_LEAVE_HEIGHT
    // the Ufo leaves.
    u->rise_speed += 2 * dt;
    u->saucer.y += static_cast<int32_t>((int64_t{dt} * u->rise_speed) >> 5);
    if (u->saucer.y > UFO_LEAVE_HEIGHT) {
      release_waypoint(u);
      leave(id, u);
      return;
    }
  }
  beam_step(u);
}

// ---- network battle ----------------------------------------------------------------------------

void ufo_battle_tick(uint32_t id) {
  sUfoData *u = ufo_data(id);
  if (!u) return;
  const int32_t dt = game_frame_ms;
  sWorldData *v = victim_of(u);
  // If the victim is gone, the Ufo rises.
  if (!v) u->flags &= ~(UFO_GRAB | UFO_BEAM);
  if (u->flags & UFO_GRAB) {
    u->saucer.x = v->base.x, u->saucer.z = v->base.z;
    approach(u, v->base.y);
    u->timer = static_cast<int16_t>(std::min(30000, u->timer + dt));
    if (u->timer > 800) {
      if (!(u->flags & UFO_HOLDING)) {
        msg_send1(u->victim, MSG_SET_HELD, 1);
        u->flags |= UFO_BEAM | UFO_HOLDING;
      }
      // After 2300 ms the victim is freed; with GRAB cleared, the Ufo rises from the next tick.
      if (u->timer > 2300) {
        u->flags = (u->flags & ~(UFO_GRAB | UFO_BEAM)) | UFO_CARRY;
        msg_send1(u->victim, MSG_SET_HELD, 0);
      }
      // The local player's battle energy drains 4 per ms while held during a race.
      if (u->victim == player_tanks[0] && race_running) {
        sTank *t = tank_data(u->victim);
        t->battle_energy = std::max(0, t->battle_energy - 4 * dt);
        plyrtank_energy_bar(t);
      }
    }
  } else {
    u->rise_speed += 2 * dt;
    u->saucer.y += static_cast<int32_t>((int64_t{dt} * u->rise_speed) >> 5);
    // While rising, the saucer keeps following the victim's x and z.
    if (v) u->saucer.x = v->base.x, u->saucer.z = v->base.z;
    if (u->saucer.y > UFO_LEAVE_HEIGHT) {
      leave(id, u);
      return;
    }
  }
  beam_step(u);
}

// ---- interface -------------------------------------------------------------------------------------

uint32_t spawn_ufo(uint32_t victim, const sVector *point) {
  // Returns 0 when there is no class or object, and the bare id when its data is missing.
  if (!ufo_class) return 0;
  const uint32_t id = new_object(ufo_class);
  if (!id) return 0;
  sUfoData *u = ufo_data(id);
  if (!u) return id;
  u->flags |= UFO_GRAB;
  u->victim = victim;
  u->victim_class = object_class(victim);
  u->kv.world.mesh = ufo_beam_mesh();
  world_activate(id);
  // The Ufo draws from the special list, not the standard one.
  if (standard_draw_list) list_remove(id, standard_draw_list);
  if (special_draw_list) list_insert_before(id, special_draw_list);
  u->kv.world.draw_distance = 0x5800;
  sSprite &s = u->saucer;
  s = sSprite{};
  s.texture = ufo_texture;
  s.kind = -1;
  s.depth_bias = -20;
  s.width = s.height = 7000;
  s.u_right = s.v_bottom = 63;
  s.red = s.green = s.blue = 128;
  if (sWorldData *v = world_data(victim))
    s.x = v->base.x, s.y = wrap::add(v->base.y, UFO_START_HEIGHT), s.z = v->base.z;
  if (point) u->drop_point = *point;
  u->tick = game_mode == GAME_MODE_NET_BATTLE ? ufo_battle_tick : ufo_tick;
  // Player victims get the viewport that their flash tints; an AI victim loses awareness and gains
  // 2500 contact_meter.
  if (victim && victim == player_tanks[0]) {
    u->viewport = 0;
    u->flags |= UFO_PLAYER_VICTIM;
  } else if (victim && victim == player_tanks[1]) {
    u->viewport = 1;
    u->flags |= UFO_PLAYER_VICTIM;
  } else if (object_is_a(victim, aitank_class)) {
    auto *a = reinterpret_cast<sAITankData *>(tank_data(victim));
    a->awareness = 0;
    a->tank.contact_meter += 2500;
  }
  return id;
}

// Restarts the grab from timer 0, with HOLDING and SET_DOWN cleared so the hold and the later
// set-down send their messages again; ids that are not Ufos, or Ufos that are gone, are ignored.
void ufo_regrab(uint32_t id) {
  if (!object_is_a(id, ufo_class)) return;
  sUfoData *u = ufo_data(id);
  if (!u || u->gone) return;
  u->timer = 0;
  u->flags &= ~(UFO_HOLDING | UFO_SET_DOWN);
  u->flags |= UFO_GRAB;
  u->arrived = 0;
}

void clear_ufo_waypoints() {
  if (ufo_waypoints) list_clear(ufo_waypoints);
}

void release_ufo_victim(uint32_t id) {
  // The owner of a tank that is hit by a UFO shell again while held starts its own Ufo's grab
  // again and reports the request; the copy of its Ufo here does the same.
  if (id && object_is_a(id, ufo_class)) ufo_regrab(id);
}

// Returns 1 when any other live race tank lies within an xz box of the two radii summed times 8.
int ufo_drop_blocked(uint32_t victim) {
  sWorldData *v = world_data(victim);
  if (!v) return 0;
  const sVector vp{v->base.x, v->base.y, v->base.z};
  for (uint32_t o : race_tanks) {
    if (!o || o == victim) continue;
    sTank *t = weapons::live_tank(o);
    if (!t) continue;
    const int32_t r = (v->mesh ? v->mesh->radius : 0) + (t->kv.world.mesh ? t->kv.world.mesh->radius : 0);
    const sVector tp{t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z};
    if (fix_in_box_xz(&vp, &tp, r * 8)) return 1;
  }
  return 0;
}

void register_ufo_class() {
  // If kvworld_class is not set yet, the parent is looked up by name.
  sClass *parent = kvworld_class ? kvworld_class : class_find("KvWorld");
  ufo_class = class_create_game("Ufo", sizeof(sUfoData), parent);
  class_add_method(ufo_class, MSG_INIT, 1, ufo_init);
  class_add_method(ufo_class, MSG_UPDATE, 1, ufo_update);
  class_add_method(ufo_class, MSG_DRAW, 1, ufo_draw);
  class_add_method(ufo_class, MSG_RELEASE_ID, 1, object_on_recycle);
  class_add_method(ufo_class, MSG_KILL, 1, ufo_kill);
  ufo_waypoints = list_new();
}
