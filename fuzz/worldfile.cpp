// Fuzz target: world files. The input is a world file of the scratch folder, loaded with the
// game's classes registered on a fresh object system, on the sample installation's england
// course (its geometry and ground, and the course's, the game's and the bronze tanks' shape sets,
// loaded once); every bad file must end in a handled fatal error or a load, and
// the objects loaded must take their update pass, then, from a fast tank standing where the
// file's first object stands and again where its last one stands (player 1, with view 0's camera
// over it), a hit, a crush, the obstacle segment test, a few more passes and a frame drawn through
// the recording driver: the values and places a file gives meet the hit reactions, the moving
// steps, the triggers that wait for the player or the camera, the ground and the drawing,
// wherever in the world the objects lie. Between inputs the objects go as a course's unloading
// deletes them, with the shapes and pictures they loaded.
#include "core/worldfile.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/base/wrap.h"
#include "core/clock.h"
#include "core/fix.h"
#include "core/objects.h"
#include "core/sym.h"
#include "core/view.h"
#include "core/world.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "game/classes.h"
#include "game/level.h"
#include "game/session.h"
#include "game/trackobj/crush.h"
#include "game/trackobj/obstacle.h"
#include "game/waypoint.h"
#include "graphics/bsm.h"
#include "graphics/gfx.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/tank.h"
#include "tests/support/rec_screen.h"
#include "tests/support/recdrv.h"

// One frame drawn from the camera's place, looking along the world's z axis.
static void draw_frame() {
  const sVector eye = view_camera_pos[0];
  set_view_camera(0, &eye, &fix_identity);
  render_frame();
  recdrv_clear();
}

// The sample's england course: its folder is where shapes are found, its geometry gives the
// ground; the recording driver takes the frames.
static void load_course() {
  fix_trig_init();
  fuzz_files_root();
  ff_cwd_dir = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
  if (!ff_cwd_dir) std::abort();
  gfx_screen_flags = 0;  // a window: frames are drawn whether or not the program is active
  gfx_render_flags = 0;
  view_near_dist = VIEW_NEAR_DISTANCE;
  view_far_dist = 204800;
  fix_set_view_scale(2.0f);
  fix_set_view_centre(320, 240);
  rec_screen_install();
  reset_draw_lists();
  set_level_root("levels\\england");
  tank_root = ff_open_root("tanks\\bronze", ff_cwd_dir);
  // What the shapes' cache and the renderer make on first use and keep: made before the first
  // input, whose pool use is measured.
  load_shape_mesh("tree.sm", nullptr);
  free_shape_meshes();
  draw_frame();
  fuzz_guard([] { unload_level(); });
  // The course's geometry (its ground), and the game's, the course's and the bronze tanks' shape
  // sets, as a course's loading reads them; they stay for every input.
  bool course = false;
  fuzz_guard([&] {
    uint32_t bsm_size = 0;
    scenery_shape_list = load_bsm("england.BSM", &bsm_size);
    load_ingame_shapes();
    load_shape_set("england.SS", level_root);
    load_shape_set("TANKB.SS", tank_root);
    course = scenery_shape_list != nullptr;
  });
  if (!course) std::abort();  // the sample installation's course must load
}

// The segment test meets only the obstacles that still exist (a freed id may have been reused).
static void prune_obstacles(sList *obstacles) {
  for (sListNode *n = obstacles->next; n != obstacles;) {
    sListNode *next = n->next;
    if (!object_is_a(static_cast<uint32_t>(n->data), obstacle_class)) list_unlink(n);
    n = next;
  }
}

// The tank stands at p, as player 1 with the camera over it, and meets every loaded object.
static void meet_objects(uint32_t tank, sList *loaded, sList *obstacles, const sVector &p) {
  sTank *t = object_is_a(tank, tank_class) ? tank_data(tank) : nullptr;
  if (!t) return;
  t->kv.world.base.x = p.x, t->kv.world.base.y = p.y, t->kv.world.base.z = p.z;
  player_tanks[0] = tank;
  view_camera_pos[0] = {wrap::sar(p.x, 3), wrap::sar(p.y, 3), wrap::sar(p.z, 3)};
  for (sListNode *n = loaded->next; n != loaded; n = n->next)
    if (const auto id = static_cast<uint32_t>(n->data); id != tank && object_data(id)) {
      msg_send1(id, MSG_HIT, tank);
      if (object_data(id)) msg_send1(id, MSG_CRUSH, tank);
      if (object_data(id)) crush_height_at(id, &p);
    }
  const sVector end{wrap::add(p.x, 3000), p.y, wrap::add(p.z, 9000)};
  sVector hit{}, normal{};
  obstacle_scan_collide(obstacles, tank, &p, &end, &hit, &normal);
  // Eight passes: the objects that look round only on their eighth frame each get one.
  for (int pass = 0; pass < 8; pass++) {
    clock_frame_count++;
    clock_frame_mod4 = clock_frame_count & 3;
    world_update_all();
    world_flush_pending();
  }
  draw_frame();
}

// One world file through the course; check: the pool must hold what it held before.
static void run_input(const uint8_t *data, size_t size, bool check) {
  sFFRoot *root = fuzz_files_root();
  fuzz_files_write("world.dat", data, size);
  fuzz_input_begin();
  sym_init();
  objects_init();
  objects_init_world();
  register_game_classes();
  // The grids a course's loading builds over its geometry.
  obstacle_grid_init();
  waypoint_grid_build();
  sList *loaded = list_new();
  sList *obstacles = list_new();
  fuzz_guard([&] {
    load_worldfile(root, "world.dat", loaded);
    // Where the first and the last object stand, before anything moves.
    sVector first{0, 0, 0}, last{0, 0, 0};
    bool any = false;
    for (sListNode *n = loaded->next; n != loaded; n = n->next) {
      const auto id = static_cast<uint32_t>(n->data);
      if (const sWorldData *w = world_data(id)) {
        last = {w->base.x, w->base.y, w->base.z};
        if (!any) first = last, any = true;
      }
      if (object_is_a(id, obstacle_class)) list_insert_before(id, obstacles);
    }
    world_update_all();
    world_flush_pending();
    const uint32_t tank = new_object(tank_class);
    if (sTank *t = tank ? tank_data(tank) : nullptr) {
      t->kv.velocity = t->local_velocity = {90000, 0, 300000};
      prune_obstacles(obstacles);
      meet_objects(tank, loaded, obstacles, first);
      prune_obstacles(obstacles);
      meet_objects(tank, loaded, obstacles, last);
    }
  });
  view_camera_pos[0] = {0, 0, 0};
  clock_frame_count = clock_frame_mod4 = 0;
  list_destroy(obstacles);
  list_destroy(loaded);
  // The objects go as the game's unloading of a course deletes them, and the ids the race keeps
  // of a file's tanks and cameras with them: the next input's objects may take the same ids.
  fuzz_guard([] { unload_level_objects(); });
  world_reset_for_tests();
  objects_reset_for_tests();
  sym_free_all();
  ff_close_all();
  fuzz_input_end(check);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = [] {
    load_course();
    // The sample's own tank placements once, unmeasured: what the game makes on the first
    // placement, unloading and reset and keeps (the network's free ids among them) is made
    // before the first input.
    std::vector<uint8_t> tanks;
    if (std::FILE *f = std::fopen(KV_SAMPLE_DIR "/levels/england/engtank.dat", "rb")) {
      for (int c; (c = std::fgetc(f)) != EOF;) tanks.push_back(uint8_t(c));
      std::fclose(f);
    }
    run_input(tanks.data(), tanks.size(), false);
    return true;
  }();
  (void)ready;
  run_input(data, size, true);
  return 0;
}
