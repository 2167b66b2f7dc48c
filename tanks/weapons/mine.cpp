// Mines: laying in rows of three, arming, going off, ageing out and the network states.
#include "tanks/weapons/mine.h"

#include "core/base/fatal.h"
#include "core/clock.h"
#include "core/feedback.h"
#include "core/param.h"
#include "frontend/net/net.h"
#include "frontend/net/net_session.h"
#include "game/camera.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "graphics/ground.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/tank.h"
#include "tanks/weapons/explode.h"
#include "tanks/weapons/weapons_local.h"

// ---- mine state ----------------------------------------------------------------------------------
sClass *mine_class = nullptr;
// A circular list with a head node: drop_mine inserts each new mine before the head, so head->next
// is always the oldest, which is the one mine_limit_live pushes out. Each node's data holds the
// mine's object id.
sList *live_mines = nullptr;
// Kept in step with live_mines: mine_limit_live counts each new mine, and every path that takes an
// id out of the list (mine_limit_live, mine_kill, mine_net_destroy) decrements it only after
// finding the id there. clear_mines_list zeroes it.
int live_mine_count = 0;
uint32_t mine_arc_tanks[2] = {0, 0};

namespace {

sShapeMesh *mine_mesh() { return ingame_meshes[1]; }   // "Omine.sm"
sShapeMesh *emine_mesh() { return ingame_meshes[2]; }  // "emine.sm"

sVector mine_position(const sMineData *m) {
  const sBaseData &b = m->obstacle.gen.kv.world.base;
  return sVector{b.x, b.y, b.z};
}

// Electro mines pass a different explosion kind from plain ones; mine_tick, mine_hit and
// mine_explode all use this one choice.
int blast_kind(const sMineData *m) { return m->electro == 1 ? 4 : 3; }

// The 31st own mine pushes out the oldest.
void mine_limit_live() {
  // The new mine is counted before the check. With 30 in play, the 31st makes the count 31, the
  // oldest is pushed out and the count drops back to 30. An empty list (next == head) has nothing
  // to push out.
  live_mine_count++;
  if (live_mine_count <= MINE_LIVE_MAX || !live_mines || live_mines->next == live_mines) return;
  const uint32_t oldest = static_cast<uint32_t>(live_mines->next->data);
  // In a session the oldest stays alive as a destroyed mine so its removal can be re-announced.
  // Offline it is killed outright.
  if (net_in_session) {
    mine_net_destroy(oldest);
  } else {
    msg_send(oldest, MSG_KILL);
  }
  // Both mine_net_destroy and mine_kill already take the id out and decrement. Checking first
  // keeps the count from falling twice for one mine.
  if (list_contains(oldest, live_mines)) {
    list_remove(oldest, live_mines);
    live_mine_count--;
  }
}

int mine_tick(uint32_t id, intptr_t, intptr_t) {
  sMineData *m = mine_data(id);
  if (!m) return 0;
  const int32_t dt = game_frame_ms;
  if (net_in_session) {
    switch (m->net_state) {
      case MINE_NET_UNCONFIRMED:
        // The remainder is kept rather than zeroed, so the cadence stays at 500 ms. For example,
        // 495 + 33 = 528 leaves 28, and the timing does not slip by a frame on each resend.
        m->resend_ms += dt;
        if (m->resend_ms >= 500) {
          m->resend_ms %= 500;
          const sVector p = mine_position(m);
          net_send_mine_created(m->netobj, p.x, p.z, m->electro);
        }
        break;
      case MINE_NET_CONFIRMED:
        // confirm_ms is reset by every mine_net_confirm. A confirmed mine is retired quietly after
        // 10 s with no fresh confirmation.
        m->confirm_ms += dt;
        if (m->confirm_ms >= 10000) {
          // Only the entry that still names this mine: another may hold the id by now.
          if (net_hash_lookup(m->net_owner, m->netobj) == id) net_hash_remove(m->net_owner, m->netobj);
          if (!m->remote) free_netobj_id(m->netobj);
          msg_send(id, MSG_HIDE);
          msg_send(id, MSG_KILL);
          return 0;
        }
        break;
      case MINE_NET_DESTROYED:
        m->resend_ms += dt;
        if (m->resend_ms >= 500) {
          m->resend_ms %= 500;
          net_send_mine_destroyed(m->netobj, m->net_owner);
        }
        return 0;
      default: break;
    }
  }
  // The first mine of a row lays the other two, one every 250 ms, at the layer's current position.
  // Those mines are laid with multi 0, so they never chain. The first mine does not age until the
  // row is complete, and because the timer was zeroed at the last drop, its age counts from the
  // third drop.
  if (m->multi == 1 && m->multi_count < 3) {
    m->timer_ms += dt;
    if (m->timer_ms > MINE_MULTI_MS) {
      m->timer_ms = 0;
      m->multi_count++;
      // These values are copied before drop_mine, because drop_mine can push out the oldest mine,
      // and that may be this one.
      const uint32_t owner = m->owner;
      const sVector p = mine_position(m);
      const int electro = m->electro;
      drop_mine(owner, 0, electro);
      gsound_play_weapon(owner, &p, POWERUP_MINE);
    }
    return 0;
  }
  // Offline a mine simply vanishes after 20 s. In a session it goes off visibly after 60 s and
  // then takes the network-destroy path.
  m->timer_ms += dt;
  if (!net_in_session) {
    if (m->timer_ms > MINE_AGE_MS) msg_send(id, MSG_KILL);
  } else if (m->timer_ms > MINE_NET_AGE_MS) {
    const sVector p = mine_position(m);
    spawn_explosion(&p, nullptr, blast_kind(m));
    gsound_play_explosion(&p);
    mine_net_destroy(id);
  }
  return 0;
}

// Handles MSG_HIT with the touching tank as argument. The tank's identity is never checked: any
// unbroken run of contact from the frame the mine was laid keeps it unarmed. For example, laid at
// frame 100 and touched at 100, 101 and 102, it stays safe. A touch at 105 then arms it, and the
// next touch sets it off.
int mine_hit(uint32_t id, intptr_t tank_arg, intptr_t) {
  sMineData *m = mine_data(id);
  const uint32_t tank = static_cast<uint32_t>(tank_arg);
  sTank *t = weapons::live_tank(tank);
  if (!m || !t) return 0;
  // A mine already destroyed on the network ignores hits while it keeps re-announcing its removal.
  if (m->net_state == MINE_NET_DESTROYED && net_in_session) return 0;
  if (!m->armed) {
    // The layer's continuing contact (or any contact in the frame it was laid) keeps it safe;
    // the first other contact arms it without setting it off.
    if (clock_frame_count == m->created_frame || clock_frame_count == m->last_touch_frame + 1)
      m->last_touch_frame = clock_frame_count;
    else
      m->armed = 1;
    return 0;
  }
  const sVector p = mine_position(m);
  sShellHit hit{};
  hit.tank = static_cast<int32_t>(tank);
  spawn_explosion(&p, &hit, blast_kind(m));
  gsound_play_explosion(&p);
  // A shielded tank still gets the explosion, since the hit goes to spawn_explosion. It gets no
  // blast message, shake or shock, and the mine is used up either way.
  if (t->shield_strength <= 0) {
    msg_send1(tank, MSG_MINE_BLAST, msg_arg(m));
    if (t->is_player) {
      if (t->player_index < 2 && viewport_cameras[t->player_index])
        camera_start_shake(viewport_cameras[t->player_index], 600, 1500);
      feedback_shake(m->electro, 1);
    }
    if (m->electro == 1) {
      // The turret's current z is saved alongside the 6000 ms shock.
      t->electrified_ms = 6000;
      t->saved_turret_z = static_cast<int16_t>(t->parts[TANK_PART_TURRET].node.z);
      t->electrified = 1;
      const int slot = t->is_player ? 1 : 0;
      // One AI tank at a time shows the arcs; a tank shocked again keeps them.
      if (slot == 0 && mine_arc_tanks[0] && mine_arc_tanks[0] != tank)
        if (sTank *old = weapons::live_tank(mine_arc_tanks[0])) old->electrified = 0;
      mine_arc_tanks[slot] = tank;
    }
  }
  // In a session the object lives on in the destroyed state so that mine_tick can resend its
  // removal.
  if (net_in_session)
    mine_net_destroy(id);
  else
    msg_send(id, MSG_KILL);
  return 0;
}

int mine_params(uint32_t id, intptr_t block_arg, intptr_t) {
  const int r = super_call1(obstacle_class, id, block_arg);
  sMineData *m = mine_data(id);
  sParamBlock *block = msg_ptr<sParamBlock>(block_arg);
  if (!m) return r;
  mine_align_to_ground(m);
  // The key's presence alone makes the mine electro; no value is read after it.
  if (block && param_find_key(block, ":electro")) m->electro = 1;
  return r;
}

int mine_use_ingame_root(uint32_t, intptr_t, intptr_t) {
  // Points shape loading at the in-game root before the mine's data is read, so its shape names
  // resolve there.
  world_shape_root = ingame_root;
  return 0;
}

int mine_kill(uint32_t id, intptr_t, intptr_t) {
  // The base obstacle handles the kill first. Remote mines are never in live_mines, so for them
  // the list check finds nothing.
  const int r = super_call(obstacle_class, id);
  if (live_mines && list_contains(id, live_mines)) {
    list_remove(id, live_mines);
    live_mine_count--;
  }
  return r;
}

int mine_net_confirm(uint32_t id, intptr_t, intptr_t) {
  if (sMineData *m = mine_data(id)) {
    m->confirm_ms = 0;
    // Only an unconfirmed mine changes state. Later confirmations just restart the 10 s window
    // that mine_tick counts.
    if (m->net_state == MINE_NET_UNCONFIRMED) m->net_state = MINE_NET_CONFIRMED;
  }
  return 0;
}

}  // namespace

void drop_mine(uint32_t tank, int multi, int electro) {
  sTank *t = weapons::live_tank(tank);
  if (!t || !mine_class) return;
  const uint32_t id = new_object(mine_class);
  sMineData *m = id ? mine_data(id) : nullptr;
  if (!m) return;
  m->owner = tank;
  m->electro = electro;
  sWorldData &w = m->obstacle.gen.kv.world;
  w.base.x = t->phys_pos.x;
  w.base.z = t->phys_pos.z;
  const int32_t g = ground_height(w.base.x, w.base.z);
  // Off the ground map the mine falls back to the tank's own height.
  w.base.y = g != GROUND_NONE ? g : t->phys_pos.y;
  w.matrix_ptr = &w.matrix;
  w.draw_distance = static_cast<int16_t>(0x9000);  // read back as the mesh's unsigned far distance
  // Setting both stamps to this frame makes the layer's contact in the laying frame count as safe
  // in mine_hit.
  m->created_frame = m->last_touch_frame = clock_frame_count;
  // The mesh comes before the show, so that the mine joins the draw list with it.
  w.mesh = electro ? emine_mesh() : mine_mesh();
  msg_send(id, MSG_SHOW);
  if (multi) {
    m->multi = 1;
    m->multi_count = 1;
    if (t->is_player) feedback_sawtooth();
  }
  sVector lo, hi;
  mesh_bounds(w.mesh, &lo, &hi);
  // The collision box is the mesh bounds scaled by 8 and padded by 1536 on every side. For
  // example, lo.x = -10 gives -80 - 1536 = -1616.
  m->obstacle.gen.kv.box_min = {lo.x * 8 - 1536, lo.y * 8 - 1536, lo.z * 8 - 1536};
  m->obstacle.gen.kv.box_max = {hi.x * 8 + 1536, hi.y * 8 + 1536, hi.z * 8 + 1536};
  mine_align_to_ground(m);
  world_activate(id);
  // Appended at the tail before mine_limit_live runs, so the mine being laid is counted and is
  // never the one pushed out.
  if (live_mines) list_insert_before(id, live_mines);
  mine_limit_live();
  if (net_in_session) {
    m->netobj = register_local_netobj(id);
    m->net_owner = net_own_id;
    net_send_mine_created(m->netobj, w.base.x, w.base.z, electro);
    // The chained assignment zeroes all four fields. A net_state of 0 is MINE_NET_UNCONFIRMED, so
    // mine_tick resends the creation every 500 ms until a confirmation arrives.
    m->remote = m->net_state = m->resend_ms = m->confirm_ms = 0;
  }
}

void mine_align_to_ground(sMineData *m) {
  sWorldData &w = m->obstacle.gen.kv.world;
  int32_t n[3] = {0, FIX_ONE, 0};
  // Off the ground map the matrix is left unchanged.
  if (ground_height_normal(w.base.x, w.base.z, n) == GROUND_NONE) return;
  sVector v{n[0], n[1], n[2]}, local;
  // The ground normal is brought into the mine's own frame. The two angles then tilt it about x
  // (less a quarter of the 16-bit circle) and about z until its up axis follows the normal. For
  // flat ground under an unturned mine, both rotations come out as zero.
  fix_mat_tmul_vec(&v, &local, &w.matrix);
  const int32_t a = fix_atan2(local.y, local.z);
  const int32_t b = fix_atan2(-local.x, local.y);
  fix_mat_rotate_x(&w.matrix, a - 0x4000);
  fix_mat_rotate_z(&w.matrix, -b);
}

// Hides the mine and takes it off the draw list, but keeps the object so mine_tick can resend the
// removal. Only an own mine is taken out of live_mines. The first announcement goes out at once.
void mine_net_destroy(uint32_t id) {
  sMineData *m = mine_data(id);
  if (!m) return;
  if (standard_draw_list) list_remove(id, standard_draw_list);
  msg_send(id, MSG_HIDE);
  if (!m->remote && live_mines && list_contains(id, live_mines)) {
    list_remove(id, live_mines);
    live_mine_count--;
  }
  m->net_state = MINE_NET_DESTROYED;
  m->resend_ms = 0;
  net_send_mine_destroyed(m->netobj, m->net_owner);
}

void mine_explode(uint32_t id) {
  // The id may come from another machine's report, so its class is checked before its data is
  // used. Unlike mine_net_destroy, no network message is sent.
  sMineData *m = object_is_a(id, mine_class) ? mine_data(id) : nullptr;
  if (!m) return;
  const sVector p = mine_position(m);
  spawn_explosion(&p, nullptr, blast_kind(m));
  gsound_play_explosion(&p);
  msg_send(id, MSG_HIDE);
  msg_send(id, MSG_KILL);
}

void clear_mines_list() {
  // Only the bookkeeping is emptied; the mine objects themselves are not killed here.
  if (live_mines) list_clear(live_mines);
  live_mine_count = 0;
  mine_arc_tanks[0] = mine_arc_tanks[1] = 0;
}

void register_mine_class() {
  mine_class = class_create_game("Mine", sizeof(sMineData), obstacle_class);
  class_add_method(mine_class, MSG_UPDATE, 1, mine_tick);
  class_add_method(mine_class, MSG_HIT, 2, mine_hit);
  class_add_method(mine_class, MSG_PARAMS, 2, mine_params);
  class_add_method(mine_class, MSG_BEFORE_READ, 1, mine_use_ingame_root);
  class_add_method(mine_class, MSG_KILL, 1, mine_kill);
  class_add_method(mine_class, MSG_RELEASE_ID, 1, object_on_recycle);
  class_add_method(mine_class, MSG_NET_TRIGGER, 1, mine_net_confirm);
  // live_mines stays null until registration, and every user checks for that.
  live_mines = list_new();
}
