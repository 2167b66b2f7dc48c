// NetShell, NetPower and NetMine: the proxies of other machines' shells, the host's power-ups and
// other players' mines. The receiving game keeps, per remote shell, its owner and whether the
// latest state of that owner listed it.
#include <cstring>

#include "core/base/fatal.h"
#include "core/clock.h"
#include "core/objects.h"
#include "core/world.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_proxy.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "graphics/ground.h"
#include "graphics/render.h"
#include "tanks/mine.h"
#include "tanks/shell.h"
#include "tanks/tank.h"
#include "tanks/weapons_local.h"

namespace {

// A proxy class under the named parent, with the parent's instance size and handlers.
sClass *proxy_class(const char *name, const char *parent_name) {
  sClass *parent = class_find(parent_name);
  if (!parent) fatal_error("class %s registered before its parent %s", name, parent_name);
  sClass *c = class_create(CLASS_GAME_RECORD_SIZE, name, parent->instance_size, parent);
  if (!c) fatal_error("class %s: out of memory", name);
  return c;
}

sClass *netshell_class = nullptr;

// The remote shells known here.
struct RemoteShell {
  uint32_t object;
  uint32_t owner;
  int refreshed;
  int32_t age_ms;  // since its last record
  int retire;      // deleted when its flash ends
};
constexpr int MAX_REMOTE_SHELLS = NET_MAX_PLAYERS * NET_MAX_SHELLS;
RemoteShell remote_shells[MAX_REMOTE_SHELLS];

RemoteShell *remote_shell(uint32_t id) {
  for (RemoteShell &r : remote_shells)
    if (r.object == id && id) return &r;
  return nullptr;
}

int netshell_kill(uint32_t id, intptr_t, intptr_t) {
  const int result = super_call(shell_class, id);
  if (net_remote_shells) list_remove(id, net_remote_shells);
  if (special_draw_list) list_remove(id, special_draw_list);
  if (RemoteShell *r = remote_shell(id)) *r = {};
  return result;
}

int netshell_read(uint32_t id, intptr_t a, intptr_t) {
  sShellData *s = shell_data(id);
  const auto *record = msg_ptr<const uint8_t>(a);
  if (!s || !record) return 0;
  sShellNetRecord r;
  net_read_shell_record(record, &r);
  s->kv.world.base.x = r.x;
  s->kv.world.base.y = r.y;
  s->kv.world.base.z = r.z;
  s->kv.velocity = {r.vx, r.vy, r.vz};
  if (RemoteShell *e = remote_shell(id)) e->age_ms = 0;
  if (r.hit && !(s->flags & SHELL_DONE)) {
    const sVector at = {r.x, r.y, r.z};
    shell_impact(id, &at, nullptr);
  }
  return 0;
}

int32_t sar_step(int32_t v, int32_t dt, int shift) {
  return static_cast<int32_t>((static_cast<int64_t>(v) * dt) >> shift);
}

int netshell_update(uint32_t id, intptr_t, intptr_t) {
  sShellData *s = shell_data(id);
  if (!s) return 0;
  RemoteShell *e = remote_shell(id);
  const int32_t dt = game_frame_ms;
  sWorldData &w = s->kv.world;
  // The first frame after a record stays on the received position.
  if (e && e->age_ms != 0 && !(s->flags & (SHELL_DONE | SHELL_FLASH))) {
    w.base.x += sar_step(s->kv.velocity.x, dt, 8);
    w.base.y += sar_step(s->kv.velocity.y, dt, 8);
    w.base.z += sar_step(s->kv.velocity.z, dt, 8);
  }
  if (e) e->age_ms += dt;
  if (s->flags & SHELL_FLASH) {
    shell_update_flash(s);
    if (!(s->flags & SHELL_FLASH)) {
      if (e && e->retire) {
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

}  // namespace

sClass *netmine_class = nullptr;
sClass *netpower_class = nullptr;

void register_netmine_class() { netmine_class = proxy_class("NetMine", "Mine"); }
// PENDING(net): NetPower's own handlers (a pick-up reported to the host, the host's live bits,
// its 5000 ms of hiding) need the crates' shown and taken states, which the weapons keep in their
// own drop-and-land cycle; until then NetPower is its parent under another name and no proxy crate
// is made from the host's object list.
void register_netpower_class() { netpower_class = proxy_class("NetPower", "Powerup"); }

void register_netshell_class() {
  netshell_class = proxy_class("NetShell", "Shell");
  class_add_method(netshell_class, MSG_KILL, 1, netshell_kill);
  class_add_method(netshell_class, MSG_NET_READ, 2, netshell_read);
  class_add_method(netshell_class, MSG_UPDATE, 1, netshell_update);
}

uint32_t new_netshell(uint32_t owner, const uint8_t *record) {
  if (!netshell_class) return 0;
  const uint32_t id = new_object(netshell_class);
  sShellData *s = id ? shell_data(id) : nullptr;
  if (!s) return id;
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
  if (!netmine_class) return 0;
  const uint32_t id = new_object(netmine_class);
  sMineData *m = id ? mine_data(id) : nullptr;
  if (!m) return id;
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

// PENDING(net): a NetPower of the entry's kind at its position, entered in net_powerups;
// until then nothing is created.
void new_netpower(const sNetPowerupEntry *) {}

// PENDING(net): shows or hides the NetPower by the host's live bit (reporting a pick-up again
// while its 5000 ms run); until then no NetPower exists to show.
void netpower_set_live(int, int) {}

int netshell_is_remote(uint32_t id, uint32_t owner) {
  const RemoteShell *r = remote_shell(id);
  return r && r->owner == owner;
}

void netshell_begin_refresh(uint32_t owner) {
  for (RemoteShell &r : remote_shells)
    if (r.object && r.owner == owner) r.refreshed = 0;
}

void netshell_mark_refreshed(uint32_t id, uint32_t owner) {
  if (RemoteShell *r = remote_shell(id)) {
    r->refreshed = 1;
    return;
  }
  for (RemoteShell &r : remote_shells)
    if (!r.object) {
      r = {id, owner, 1, 0, 0};
      return;
    }
}

void netshell_retire_unrefreshed(uint32_t owner) {
  for (RemoteShell &r : remote_shells) {
    if (!r.object || r.owner != owner || r.refreshed) continue;
    const sShellData *s = shell_data(r.object);
    if (s && (s->flags & SHELL_FLASH)) {
      r.retire = 1;
      continue;
    }
    msg_send(r.object, MSG_KILL);
  }
}
