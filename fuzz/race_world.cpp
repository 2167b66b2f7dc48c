// Fuzz target: a course's world file with the game's classes (WayPoint and Trackcam among them),
// linked into a circuit as course loading links it, then asked the race's questions: nearest
// waypoint, gates passed, race progress and lap weather at points round the course.
#include "core/objects.h"
#include "core/sym.h"
#include "core/world.h"
#include "core/worldfile.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "game/classes.h"
#include "game/waypoint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sFFRoot *root = fuzz_files_root();
  fuzz_files_write("course.dat", data, size);
  fuzz_input_begin();
  sym_init();
  objects_init();
  objects_init_world();
  register_game_classes();
  waypoint_grid_build();
  backwards_check_marked = 0;
  fuzz_guard([&] {
    load_worldfile(root, "course.dat", nullptr);
    link_waypoints();
    for (int32_t z = -100 * 1024; z <= 500 * 1024; z += 37 * 1024)
      for (int32_t x = -100 * 1024; x <= 500 * 1024; x += 41 * 1024) {
        const uint32_t w = waypoint_nearest_point(x, 0, z);
        const sVector p = {x, 0, z};
        int lap = 0;
        waypoint_point_passed_gate(&p, w, 0, &lap);
        waypoint_point_passed_gate(&p, w, 1, &lap);
        const int32_t v = race_progress(x, z, w ? w : waypoint_start, 1);
        waypoint_weather_at(v);
      }
  });
  waypoint_grid_free();
  list_clear(waypoint_list);
  world_reset_for_tests();
  objects_reset_for_tests();
  sym_free_all();
  ff_close_all();
  fuzz_input_end();
  return 0;
}
