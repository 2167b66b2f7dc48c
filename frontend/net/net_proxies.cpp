// NetShell, NetPower and NetMine: the proxies of other machines' shells, the host's power-ups and
// other players' mines. The receiving game keeps, per remote shell, its owner and whether the
// latest state of that owner listed it.
#include <cstring>

#include "core/base/fatal.h"
#include "core/objects.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_proxy.h"
#include "game/classes.h"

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
};
constexpr int MAX_REMOTE_SHELLS = NET_MAX_PLAYERS * NET_MAX_SHELLS;
RemoteShell remote_shells[MAX_REMOTE_SHELLS];

RemoteShell *remote_shell(uint32_t id) {
  for (RemoteShell &r : remote_shells)
    if (r.object == id && id) return &r;
  return nullptr;
}

}  // namespace

// PENDING(weapons): NetMine, NetPower and NetShell read and write the Mine, Powerup and Shell
// records (position, velocity, flags, network fields), which arrive with the weapons; until then
// they are their parents under another name, no proxy is ever created from a message, and the
// object-list power-ups and the other players' shells and mines are not shown.
void register_netmine_class() { proxy_class("NetMine", "Mine"); }
void register_netpower_class() { proxy_class("NetPower", "Powerup"); }
void register_netshell_class() { netshell_class = proxy_class("NetShell", "Shell"); }

// PENDING(weapons): a NetShell at the record's position with its kind, velocity, look and launch
// sound; until then no shell proxy is made (0).
uint32_t new_netshell(uint32_t, const uint8_t *) { return 0; }

// PENDING(weapons): a NetPower of the entry's kind at its position, entered in net_powerup_table;
// until then nothing is created.
void new_netpower(const sNetPowerupEntry *) {}

// PENDING(weapons): shows or hides the NetPower by the host's live bit (reporting a pick-up again
// while its 5000 ms run); until then no NetPower exists to show.
void netpower_set_live(int, int) {}

// PENDING(weapons): a NetMine on the ground at the record's x and z, electro by bit 25, confirmed;
// until then no mine proxy is made (0).
uint32_t new_netmine(const sNetMineRecord *) { return 0; }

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
      r = {id, owner, 1};
      return;
    }
}

void netshell_retire_unrefreshed(uint32_t owner) {
  for (RemoteShell &r : remote_shells) {
    if (!r.object || r.owner != owner || r.refreshed) continue;
    const uint32_t id = r.object;
    r = {};
    if (net_remote_shells) list_remove(id, net_remote_shells);
    msg_send(id, MSG_KILL);
  }
}
