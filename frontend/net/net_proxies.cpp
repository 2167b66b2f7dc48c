// NetShell, NetPower and NetMine: the proxies of other machines' shells, the host's power-ups and
// other players' mines. Each NetShell keeps in its own instance, after its Shell record, whether
// the latest state of its owner listed it; the receiving game finds an owner's shells through
// net_remote_shells, which every course starts empty.
#include <algorithm>
#include <cstring>

#include "core/base/fatal.h"
#include "core/base/list.h"
#include "core/base/wrap.h"
#include "core/clock.h"
#include "core/cmdline.h"
#include "core/objects.h"
#include "core/sound.h"
#include "core/world.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_proxy.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/kvworld.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "graphics/ground.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "tanks/tank.h"
#include "tanks/weapons/mine.h"
#include "tanks/weapons/powerup.h"
#include "tanks/weapons/shell.h"
#include "tanks/weapons/weapons_local.h"

namespace {

sClass *netshell_class = nullptr;

// A NetShell: the Shell's record, then the time since its last shell record, whether it goes
// once its flash ends, and whether the latest state of its owner listed it.
struct sNetShell {
  sShellData shell;
  int32_t age_ms;
  int32_t retire;
  int32_t refreshed;
};
constexpr size_t NETSHELL_EXTRA = sizeof(sNetShell) - sizeof(sShellData);

// The NetShell behind an id, null for any other object (an id of a course already unloaded may
// name anything by now).
sNetShell *netshell(uint32_t id) {
  if (!id || !netshell_class || object_class(id) != netshell_class) return nullptr;
  return static_cast<sNetShell *>(object_data(id));
}

// How many proxies of one kind each owner has here, from their making to the freeing of their
// data: in flight or lying, going, or killed and waiting for their deletion.
struct sOwnerCount {
  uint32_t owner;  // 0: a free entry
  int count;
};
using sOwnerCounts = sOwnerCount[NET_MAX_PLAYERS];
sOwnerCounts shell_counts, mine_counts;

sOwnerCount *owner_count_of(sOwnerCounts &counts, uint32_t owner, bool claim) {
  sOwnerCount *free_entry = nullptr;
  for (sOwnerCount &c : counts) {
    if (c.owner == owner && c.count > 0) return &c;
    if (!free_entry && c.count <= 0) free_entry = &c;
  }
  if (!claim || !free_entry) return nullptr;
  *free_entry = {owner, 0};
  return free_entry;
}

sOwnerCount *shell_count_of(uint32_t owner, bool claim) { return owner_count_of(shell_counts, owner, claim); }

int netshell_free(uint32_t id, intptr_t, intptr_t) {
  if (const sNetShell *n = netshell(id))
    if (sOwnerCount *c = shell_count_of(n->shell.net_owner, false)) c->count--;
  return super_call(shell_class, id);
}

int netshell_kill(uint32_t id, intptr_t, intptr_t) {
  const sNetShell *n = netshell(id);
  const uint32_t owner = n ? n->shell.net_owner : 0;
  const uint8_t netobj = n ? n->shell.netobj : 0;
  const int result = super_call(shell_class, id);
  if (net_remote_shells) list_remove(id, net_remote_shells);
  if (special_draw_list) list_remove(id, special_draw_list);
  // Only the entry that still names this shell: the owner may have reused the id already.
  if (n && net_hash_lookup(owner, netobj) == id) net_hash_remove(owner, netobj);
  return result;
}

int netshell_read(uint32_t id, intptr_t a, intptr_t) {
  sNetShell *n = netshell(id);
  const auto *record = msg_ptr<const uint8_t>(a);
  if (!n || !record) return 0;
  sShellData *s = &n->shell;
  sShellNetRecord r;
  net_read_shell_record(record, &r);
  s->kv.world.base.x = r.x;
  s->kv.world.base.y = r.y;
  s->kv.world.base.z = r.z;
  s->kv.velocity = {r.vx, r.vy, r.vz};
  n->age_ms = 0;
  if (r.hit && !(s->flags & SHELL_DONE)) {
    const sVector at = {r.x, r.y, r.z};
    shell_impact(id, &at, nullptr);
  }
  return 0;
}

// v x dt >> shift in 32 bits, wrapping as the game's integer maths does.
int32_t sar_step(int32_t v, int32_t dt, int shift) { return wrap::sar(wrap::mul(v, dt), shift); }

int netshell_update(uint32_t id, intptr_t, intptr_t) {
  sNetShell *n = netshell(id);
  if (!n) return 0;
  sShellData *s = &n->shell;
  const int32_t dt = game_frame_ms;
  sWorldData &w = s->kv.world;
  // The first frame after a record stays on the received position.
  if (n->age_ms != 0 && !(s->flags & (SHELL_DONE | SHELL_FLASH))) {
    w.base.x = wrap::add(w.base.x, sar_step(s->kv.velocity.x, dt, 8));
    w.base.y = wrap::add(w.base.y, sar_step(s->kv.velocity.y, dt, 8));
    w.base.z = wrap::add(w.base.z, sar_step(s->kv.velocity.z, dt, 8));
  }
  n->age_ms = wrap::add(n->age_ms, dt);
  if (s->flags & SHELL_FLASH) {
    shell_update_flash(s);
    if (!(s->flags & SHELL_FLASH)) {
      if (n->retire) {
        msg_send(id, MSG_KILL);
      } else {
        world_schedule_deactivate(id);
        if (special_draw_list) list_remove(id, special_draw_list);
      }
    }
    return 0;
  }
  if (!(s->flags & (SHELL_DONE | SHELL_FLASH))) {
    if (s->kind == SHELL_HOMER) {
      // The missile turns its nose into its flight and spins about it.
      sVectorXZ v = {s->kv.velocity.x, s->kv.velocity.z}, local;
      fix_mat_tmul_vec_xz(&v, &local, &s->homer_matrix);
      while (local.x > 32768 || local.x < -32768 || local.z > 32768 || local.z < -32768) {
        local.x /= 2;
        local.z /= 2;
      }
      fix_mat_rotate_y(&s->homer_matrix, -fix_atan2(local.x, local.z));
      const sVector trans = w.matrix.trans;
      w.matrix = s->homer_matrix;
      w.matrix.trans = trans;
      s->roll = static_cast<int16_t>(s->roll + sar_step(dt, 16773, 8));
      fix_mat_rotate_z(&w.matrix, s->roll);
    }
    shell_emit_trail(s);
  }
  shell_update_trail(s);
  return 0;
}

sClass *netmine_class = nullptr;
sClass *netpower_class = nullptr;

// A NetPower: the Powerup's record, then how long a local pick-up keeps it hidden whatever the
// host reports, and the time since that pick-up was last reported.
struct sNetPower {
  sPowerupData power;
  int32_t taken_ms;
  int32_t since_report_ms;
};
constexpr size_t NETPOWER_EXTRA = sizeof(sNetPower) - sizeof(sPowerupData);

sNetPower *netpower(uint32_t id) {
  if (!id || !netpower_class || object_class(id) != netpower_class) return nullptr;
  return static_cast<sNetPower *>(object_data(id));
}

int netpower_update(uint32_t id, intptr_t, intptr_t) {
  const int r = super_call(powerup_class, id);
  if (sNetPower *n = netpower(id); n && n->taken_ms > 0) {
    n->since_report_ms += game_frame_ms;
    n->taken_ms = std::max(0, n->taken_ms - game_frame_ms);
  }
  return r;
}

int netpower_touched(uint32_t id, intptr_t tank_arg, intptr_t) {
  sNetPower *n = netpower(id);
  const bool was_shown = n && (n->power.flags & POWERUP_FALLING);
  const int r = super_call1(powerup_class, id, tank_arg);
  n = netpower(id);
  // Reported only when this touch took it: a second touch of a crate already gone says nothing.
  if (!n || !was_shown || (n->power.flags & POWERUP_FALLING)) return r;
  n->taken_ms = 5000;
  n->since_report_ms = 0;
  net_send_powerup_taken(n->power.obstacle.net_index);
  return r;
}

int netpower_kill(uint32_t id, intptr_t, intptr_t) {
  const sNetPower *n = netpower(id);
  const int index = n ? n->power.obstacle.net_index : -1;
  const int r = super_call(powerup_class, id);
  if (index >= 0 && index < POWERUP_NET_MAX && net_powerups[index] == id) net_powerups[index] = 0;
  return r;
}

}  // namespace

namespace {
int netmine_free(uint32_t id, intptr_t, intptr_t) {
  if (object_class(id) == netmine_class)
    if (const sMineData *m = mine_data(id))
      if (sOwnerCount *c = owner_count_of(mine_counts, m->net_owner, false)) c->count--;
  return super_call(netmine_class->parent, id);
}
}  // namespace

// NetMine: the parent's instance size and handlers; the freeing of its data also counts it out.
void register_netmine_class() {
  sClass *parent = class_parent("NetMine", "Mine");
  netmine_class = class_create_game("NetMine", parent->instance_size, parent);
  class_add_method(netmine_class, MSG_FREE_DATA, 1, netmine_free);
}
void register_netpower_class() {
  sClass *parent = class_parent("NetPower", "Powerup");
  const int32_t size = std::max<int32_t>(parent->instance_size, 0) + static_cast<int32_t>(NETPOWER_EXTRA);
  netpower_class = class_create_game("NetPower", size, parent);
  class_add_method(netpower_class, MSG_UPDATE, 1, netpower_update);
  class_add_method(netpower_class, MSG_HIT, 2, netpower_touched);
  class_add_method(netpower_class, MSG_KILL, 1, netpower_kill);
}

void register_netshell_class() {
  sClass *parent = class_parent("NetShell", "Shell");
  const int32_t size = std::max<int32_t>(parent->instance_size, 0) + static_cast<int32_t>(NETSHELL_EXTRA);
  netshell_class = class_create_game("NetShell", size, parent);
  class_add_method(netshell_class, MSG_KILL, 1, netshell_kill);
  class_add_method(netshell_class, MSG_NET_READ, 2, netshell_read);
  class_add_method(netshell_class, MSG_UPDATE, 1, netshell_update);
  class_add_method(netshell_class, MSG_FREE_DATA, 1, netshell_free);
}

int netshell_count(uint32_t owner) {
  const sOwnerCount *c = shell_count_of(owner, false);
  return c ? c->count : 0;
}

int netmine_count(uint32_t owner) {
  const sOwnerCount *c = owner_count_of(mine_counts, owner, false);
  return c ? c->count : 0;
}

uint32_t new_netshell(uint32_t owner, const uint8_t *record) {
  if (!netshell_class || netshell_count(owner) >= NET_MAX_PEER_SHELLS) return 0;
  sOwnerCount *count = shell_count_of(owner, true);
  if (!count) return 0;
  const uint32_t id = new_object(netshell_class);
  sNetShell *n = id ? netshell(id) : nullptr;
  if (!n) return id;
  count->count++;
  sShellData *s = &n->shell;
  n->age_ms = 0;
  n->retire = 0;
  n->refreshed = 1;
  sShellNetRecord r;
  net_read_shell_record(record, &r);
  s->remote = 1;
  s->net_owner = owner;
  s->netobj = r.netobj_id;
  s->kind = r.kind;
  sWorldData &w = s->kv.world;
  w.base.x = r.x;
  w.base.y = r.y;
  w.base.z = r.z;
  const sVector at = {r.x, r.y, r.z};
  gsound_play_weapon(0, &at, r.kind == SHELL_CONC ? 5 : r.kind == SHELL_HOMER ? 3 : 9);
  s->kv.velocity = {r.vx, r.vy, r.vz};
  if (special_draw_list) list_add_unique(id, special_draw_list);
  world_activate(id);
  shell_init_type(s);
  if (r.kind == SHELL_HOMER) {
    w.mesh = ingame_meshes[4];  // "homing.sm"
    s->homer_matrix = fix_identity;
  }
  return id;
}

uint32_t new_netmine(const sNetMineRecord *r) {
  if (!netmine_class || netmine_count(r->owner) >= NET_MAX_PEER_MINES) return 0;
  sOwnerCount *count = owner_count_of(mine_counts, r->owner, true);
  if (!count) return 0;
  const uint32_t id = new_object(netmine_class);
  sMineData *m = id ? mine_data(id) : nullptr;
  if (!m) return id;
  count->count++;
  sWorldData &w = m->obstacle.gen.kv.world;
  w.base.x = r->x;
  w.base.z = r->z;
  const int32_t g = ground_height(r->x, r->z);
  w.base.y = g != GROUND_NONE ? g : 0;
  w.matrix_ptr = &w.matrix;
  w.draw_distance = static_cast<int16_t>(0x9000);
  m->created_frame = m->last_touch_frame = clock_frame_count;
  m->electro = r->electro & 1;
  w.mesh = m->electro ? ingame_meshes[2] : ingame_meshes[1];  // "emine.sm", "Omine.sm"
  msg_send(id, MSG_SHOW);
  if (w.mesh) {
    sVector lo, hi;
    mesh_bounds(w.mesh, &lo, &hi);
    m->obstacle.gen.kv.box_min = {lo.x * 8 - 1536, lo.y * 8 - 1536, lo.z * 8 - 1536};
    m->obstacle.gen.kv.box_max = {hi.x * 8 + 1536, hi.y * 8 + 1536, hi.z * 8 + 1536};
  }
  mine_align_to_ground(m);
  world_activate(id);
  m->remote = 1;
  m->netobj = r->netobj_id;
  m->net_owner = r->owner;
  m->net_state = MINE_NET_CONFIRMED;
  const sVector at = {w.base.x, w.base.y, w.base.z};
  gsound_play_weapon(0, &at, 1);
  return id;
}

void new_netpower(const sNetPowerupEntry *e) {
  // The entry is the host's: an index beyond the table or one another power-up already holds is
  // dropped, so no proxy is ever left out of the table.
  if (!netpower_class || !e || e->index >= POWERUP_NET_MAX || net_powerups[e->index]) return;
  const uint32_t id = new_object(netpower_class);
  sNetPower *n = id ? netpower(id) : nullptr;
  if (!n) return;
  sPowerupData &d = n->power;
  sWorldData &w = d.obstacle.gen.kv.world;
  const sVector home = {e->x, e->y, e->z};
  w.base.x = home.x;
  w.base.y = home.y;
  w.base.z = home.z;
  d.kind = e->kind;
  d.obstacle.net_index = e->index;
  d.net_start = home;
  d.remote = 1;
  // A kind without a crate shape in this class and mode removes the proxy again.
  if (!powerup_set_kind_shape(id, e->kind)) return;
  // The crate waits, hidden, at the host's spot; the host's live bits show and hide it, so the
  // local laps do not (nor the lap group the crate set-up saw).
  if (lap_list) list_remove(id, lap_list);
  world_cancel_deactivate(id);
  world_activate(id);
  net_powerups[e->index] = id;
  w.base.x = home.x;
  w.base.y = home.y;
  w.base.z = home.z;
  d.start_pos = home;
  d.start_matrix = w.matrix;
  d.flags = 0;
  w.draw_distance = static_cast<int16_t>(scenery_draw_distance[1] >> 10);
  obstacle_set_box(&d.obstacle, 1536);
  d.obstacle.coll_radius = 1536;
}

void netpower_set_live(int index, int live) {
  if (index < 0 || index >= POWERUP_NET_MAX) return;
  const uint32_t id = net_powerups[index];
  sNetPower *n = netpower(id);
  if (!n) return;
  sPowerupData &d = n->power;
  sWorldData &w = d.obstacle.gen.kv.world;
  const bool shown = (d.flags & POWERUP_FALLING) != 0;
  // The host has its crate off the track: the pick-up needs no more telling, and a crate it puts
  // back soon after is a new one, not the one taken here.
  if (!live) n->taken_ms = 0;
  if (live && !shown) {
    // Taken here a moment ago: the host has not heard yet, so tell it again (once a second).
    if (n->taken_ms > 0) {
      if (n->since_report_ms > 1000) {
        net_send_powerup_taken(static_cast<uint8_t>(index));
        n->since_report_ms = 0;
      }
      return;
    }
    if (d.obstacle.shatter && d.obstacle.shatter->running) msg_send(id, MSG_SHATTER_END);
    w.base.x = d.net_start.x;
    w.base.y = d.net_start.y;
    w.base.z = d.net_start.z;
    d.flags =
        (d.flags & ~(POWERUP_FALLING | POWERUP_BLINK | POWERUP_LANDED | POWERUP_SETTLED)) | POWERUP_FALLING;
    d.blink_ms = d.blink_count = 0;
    d.tumble[0] = d.tumble[1] = d.tumble[2] = 0;
    obstacle_grid_remove(d.obstacle.grid_cell, id);
    d.obstacle.grid_cell = obstacle_grid_add(id);
    if (special_draw_list) list_add_unique(id, special_draw_list);
    return;
  }
  if (!live && shown) {
    // Someone else took it: it breaks up here as the host's did.
    msg_send(id, MSG_NET_TAKEN);
    // A crate whose shatter cannot run ends at once, as its shatter would have ended it.
    if (!d.obstacle.shatter || !d.obstacle.shatter->running) msg_send(id, MSG_SHATTER_END);
    if (game_sounds[GSND_PICKUP]) {
      sSoundDesc s{};
      s.sample = game_sounds[GSND_PICKUP];
      s.flags = SOUND_POSITIONAL;
      s.volume = 0xFFFF;
      s.position = {w.base.x, w.base.y, w.base.z};
      sound_play(&s);
    }
  }
}

int netshell_is_remote(uint32_t id, uint32_t owner) {
  const sNetShell *n = netshell(id);
  return n && n->shell.net_owner == owner;
}

namespace {

// Calls f with each NetShell of the owner; f may kill the shell it is given.
template <class F>
void for_each_netshell(uint32_t owner, F f) {
  if (!net_remote_shells) return;
  for (sListNode *node = net_remote_shells->next; !list_is_head(node);) {
    sListNode *next = node->next;
    if (sNetShell *n = netshell(static_cast<uint32_t>(node->data)); n && n->shell.net_owner == owner)
      f(static_cast<uint32_t>(node->data), n);
    node = next;
  }
}

}  // namespace

void netshell_begin_refresh(uint32_t owner) {
  for_each_netshell(owner, [](uint32_t, sNetShell *n) { n->refreshed = 0; });
}

void netshell_mark_refreshed(uint32_t id, uint32_t owner) {
  if (sNetShell *n = netshell(id); n && n->shell.net_owner == owner) n->refreshed = 1;
}

void netshell_retire_unrefreshed(uint32_t owner) {
  for_each_netshell(owner, [](uint32_t id, sNetShell *n) {
    if (n->refreshed) return;
    if (n->shell.flags & SHELL_FLASH) {
      n->retire = 1;
      return;
    }
    msg_send(id, MSG_KILL);
  });
}

void netshell_retire_owner(uint32_t owner) {
  netshell_begin_refresh(owner);
  netshell_retire_unrefreshed(owner);
}
