// The network game's world-file reading: the engine's reader with a class filter, so that only the
// objects every machine builds for itself are created (waypoints, lamps, falling objects, and on
// the host the power-ups); every other line is read and skipped.
#include <cstring>

#include "core/objects.h"
#include "core/worldfile.h"
#include "frontend/net/net.h"

namespace {

bool kept_class(const sClass *cls) {
  auto is = [cls](const char *name) { return std::strncmp(cls->name, name, CLASS_NAME_MAX) == 0; };
  return is("WayPoint") || is("Lamps") || is("Fall") || (net_is_host && is("Powerup"));
}

}  // namespace

int net_load_worldfile(const char *name, sFFRoot *root) {
  return load_worldfile(root, name, nullptr, kept_class);
}
