#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <set>

#include "core/base/fatal.h"
#include "core/base/list.h"
#include "core/base/pool.h"
#include "game/camera.h"
#include "game/hud.h"
#include "game/kvworld.h"
#include "game/trackobj/bckgrdob.h"
#include "game/trackobj/crush.h"
#include "game/trackobj/fall.h"
#include "game/trackobj/obstacle.h"
#include "game/waypoint.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/weapons/mine.h"
#include "tanks/weapons/powerup.h"
#include "tanks/weapons/ufo.h"

char fuzz_last_fatal[256] = "";

namespace {

void throw_fatal(const char *text) {
  std::snprintf(fuzz_last_fatal, sizeof fuzz_last_fatal, "%s", text ? text : "");
  throw FuzzFatal{};
}

// The lists the game's class registrations make anew each time (and the lists their objects
// join), destroyed and forgotten: a target that registers the classes on a fresh object system
// for every input tears them down here, or the pool's fixed budget fills from input to input
// until a registration fails for want of it.
void fuzz_forget_class_lists() {
  sList **const lists[] = {&waypoint_list, &lap_list,   &lap_show_pending,  &lap_hide_pending,
                           &ufo_waypoints, &live_mines, &fall_list,         &obstacle_list,
                           &trackcam_list, &crush_list, &bckgrdob_ufo_list, &net_powerup_list,
                           &wasted_list};
  for (sList **l : lists) {
    if (*l) list_destroy(*l);
    *l = nullptr;
  }
}

size_t input_pool_in_use;
// The textures the cache held before the input (a course a target loaded once keeps its own).
std::set<sTexture *> input_textures_before;
// Likewise the shapes (entries of the shapes' cache).
std::set<sMeshEntry *> input_meshes_before;

}  // namespace

void fuzz_setup() {
  fatal_reset_for_tests();
  fatal_final_hook = throw_fatal;
}

void fuzz_input_begin() {
  // The shape and texture caches make their list heads on first use and keep them for the life
  // of the process: made here, before the pool is noted, they are not counted as the input's.
  load_shape_mesh(nullptr, nullptr);
  load_texture(nullptr, TEX_UNLISTED);
  input_textures_before.clear();
  for (sListNode *n = texture_cache->next; n != texture_cache; n = n->next)
    input_textures_before.insert(reinterpret_cast<sTexture *>(n->data));
  input_meshes_before.clear();
  for (sListNode *n = mesh_list->next; n != mesh_list; n = n->next)
    input_meshes_before.insert(reinterpret_cast<sMeshEntry *>(n->data));
  input_pool_in_use = pool_stats.in_use;
}

void fuzz_input_end(bool check) {
  fuzz_forget_class_lists();
  // The shapes and textures the input's objects loaded, freed as unloading a course frees them
  // (a course a target loaded before the input keeps its own).
  for (sListNode *n = mesh_list->prev; n != mesh_list;) {
    sListNode *prev = n->prev;
    auto *e = reinterpret_cast<sMeshEntry *>(n->data);
    if (!input_meshes_before.count(e) && !(e->flags & MESH_KEPT)) free_shape_mesh(e->mesh, 0);
    n = prev;
  }
  for (sListNode *n = texture_cache->next; n != texture_cache;) {
    sListNode *next = n->next;
    auto *t = reinterpret_cast<sTexture *>(n->data);
    if (!input_textures_before.count(t)) free_texture_listed(t);
    n = next;
  }
  if (!check || pool_stats.in_use == input_pool_in_use) return;
  std::fprintf(stderr, "fuzz input left the pool holding %zu bytes (before it: %zu)\n", pool_stats.in_use,
               input_pool_in_use);
  std::abort();
}
