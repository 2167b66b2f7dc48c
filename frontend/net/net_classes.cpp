// Registration of the network game's proxy classes (NetTank, NetPower, NetMine, NetShell).
#include "core/base/fatal.h"
#include "core/objects.h"
#include "frontend/net/net.h"

// A proxy class under the named parent, with the parent's instance size and handlers.
static void proxy_class(const char *name, const char *parent_name) {
  sClass *parent = class_find(parent_name);
  if (!parent) fatal_error("class %s registered before its parent %s", name, parent_name);
  if (!class_create(CLASS_GAME_RECORD_SIZE, name, parent->instance_size, parent))
    fatal_error("class %s: out of memory", name);
}

// NetMine has no handlers of its own: it is a Mine that another machine laid.
// PENDING(network): the proxies' own handlers (remote state, network hits) arrive with the
// network game; until then NetMine, NetPower, NetShell and NetTank are their parents under
// another name.
void register_netmine_class() { proxy_class("NetMine", "Mine"); }
void register_netpower_class() { proxy_class("NetPower", "Powerup"); }
void register_netshell_class() { proxy_class("NetShell", "Shell"); }
void register_nettank_class() { proxy_class("NetTank", "Tank"); }
