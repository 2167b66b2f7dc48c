// What the network game reads and writes of the weapons: the host's networked power-ups and the
// mines' network fields.
#include "core/objects.h"
#include "frontend/net/net_msg.h"
#include "frontend/net/net_proxy.h"
#include "game/camera.h"
#include "tanks/weapons/mine.h"
#include "tanks/weapons/powerup.h"

int powerup_net_entry(uint32_t id, sNetPowerupEntry *out) {
  if (!powerup_class || !object_is_a(id, powerup_class)) return 0;
  const sPowerupData *d = powerup_data(id);
  if (!d) return 0;
  out->x = d->net_start.x;
  out->y = d->net_start.y;
  out->z = d->net_start.z;
  out->index = d->obstacle.net_index;
  out->kind = static_cast<uint8_t>(d->kind);
  // A crate is on the track while it hangs or drops, until it is taken.
  return (d->flags & POWERUP_FALLING) ? 1 : 0;
}

int mine_net_info(uint32_t id, uint32_t *owner, uint8_t *netobj_id, uint32_t *net_state) {
  // NetMine is a Mine, so one test covers both.
  if (!mine_class || !id || !object_is_a(id, mine_class)) return 0;
  const sMineData *m = mine_data(id);
  if (!m) return 0;
  *owner = m->net_owner;
  *netobj_id = m->netobj;
  *net_state = static_cast<uint32_t>(m->net_state);
  return 1;
}

void mine_set_net_state(uint32_t id, uint32_t state) {
  if (!mine_class || !object_is_a(id, mine_class)) return;
  if (sMineData *m = mine_data(id)) m->net_state = static_cast<int32_t>(state);
}
