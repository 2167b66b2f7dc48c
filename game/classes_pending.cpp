// Registration placeholders of the game classes whose own code is not written yet. Each creates
// its class under its parent with the parent's instance size and no handlers of its own, so world
// files can name it and it inherits everything from its parent. The owner of a class removes its
// line here when the real registration arrives.
#include "core/base/fatal.h"
#include "core/objects.h"
#include "game/classes.h"

// A class under the named parent with the parent's instance size and handlers.
static void placeholder_class(const char *name, const char *parent_name) {
  sClass *parent = class_find(parent_name);
  if (!parent) fatal_error("class %s registered before its parent %s", name, parent_name);
  if (!class_create(CLASS_GAME_RECORD_SIZE, name, parent->instance_size, parent))
    fatal_error("class %s: out of memory", name);
}

// PENDING(classes): each class's own registration creates it with its instance data, keeps the
// record in its global and adds its handlers (and lists); until then each is its parent under
// another name, with no data or handlers of its own.
void register_bckgrdob_class() { placeholder_class("BckgrdOb", "GenObst"); }
void register_smoker_class() { placeholder_class("Smoker", "KvWorld"); }
void register_bomber_class() { placeholder_class("Bomber", "GenObst"); }
void register_train_class() { placeholder_class("Train", "GenObst"); }
void register_flock_class() { placeholder_class("Flock", "GenObst"); }
void register_noisy_class() { placeholder_class("Noisy", "KvWorld"); }
void register_lamps_class() { placeholder_class("Lamps", "KvWorld"); }
