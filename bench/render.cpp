// Whole frames of the sample course through the null driver: sky, particles, scenery with fog,
// crates from the standard list, the sorted flush. The camera drives round the road ring, one
// step per frame; the counters give frames and polygon records per second.
#include "graphics/render.h"

#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/fix.h"
#include "core/objects.h"
#include "core/shell/app.h"
#include "core/sym.h"
#include "core/view.h"
#include "core/world.h"
#include "graphics/bsm.h"
#include "graphics/gfx.h"
#include "graphics/mesh.h"
#include "graphics/null_driver.h"
#include "graphics/particle.h"
#include "graphics/shape.h"
#include "graphics/sky.h"
#include "graphics/texture.h"

namespace {

// The road ring's centre line: the square of the waypoints, 102400 world units a side.
constexpr int32_t RING = 102400;
constexpr int STEPS = 64;  // camera positions round the ring

bool load_course() {
  pool_init();
  ff_init();
  sFFBaseDir *base = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
  if (!base) return false;
  ff_cwd_dir = base;
  sym_init();
  objects_init();
  objects_init_world();
  fix_trig_init();
  null_install();
  fix_set_view_scale(2.0f);
  fix_set_view_centre(320, 240);
  fix_set_viewport(0, 639, 0, 479);
  view_fov_factor = 2.0f;
  app_active = 1;
  reset_draw_lists();
  if (!set_level_root("levels\\england")) return false;
  uint32_t size = 0;
  scenery_shape_list = load_bsm("england.BSM", &size);
  if (!scenery_shape_list) return false;
  load_background("england.BGN");
  load_shape_set("england.SS", level_root);
  sShapeMesh *crate = load_shape_mesh("crate.SM", nullptr);
  if (!crate) return false;
  // Crates along the straights, in the standard list.
  for (int i = 0; i < 8; i++) {
    const uint32_t id = new_object(world_class);
    sWorldData *w = world_data(id);
    w->base.x = (i % 4) * (RING / 4);
    w->base.z = i < 4 ? 4096 : RING - 4096;
    w->mesh = crate;
    w->draw_distance = 200;
    list_insert_before(id, standard_draw_list);
  }
  // Vertex fog from 60 to 180 units.
  gfx_driver_caps = 0x80000;
  set_fog(160, 170, 190, 61440, 184320, 40);
  return true;
}

// Camera i of the ring: on the centre line, 2 units up, looking along the road, a little down.
void place_camera(int i) {
  const int side = (i / (STEPS / 4)) % 4, along = (i % (STEPS / 4)) * (RING / (STEPS / 4));
  const sVector corner[4] = {{0, 0, 0}, {RING, 0, 0}, {RING, 0, RING}, {0, 0, RING}};
  const int32_t heading[4] = {0xC000, 0x0000, 0x4000, 0x8000};
  const sVector dir[4] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
  const sVector at = {corner[side].x + dir[side].x * along, 2048, corner[side].z + dir[side].z * along};
  const sAngles angles = {0x300, heading[side], 0};
  sMatrix m;
  fix_mat_from_angles(&m, &angles);
  set_view_camera(0, &at, &m);
}

void BM_RenderFrame(benchmark::State &state) {
  static const bool loaded = load_course();
  if (!loaded) {
    state.SkipWithError("the sample course did not load (build the sample target first)");
    return;
  }
  clear_particles();
  for (int i = 0; i < static_cast<int>(state.range(0)); i++) {
    sParticle p = {};
    const int32_t x = 8192 + (i % 16) * 4096, y = 1024 + (i / 16) * 512;
    p.corners[0] = {x, y + 256, -256};
    p.corners[1] = {x, y + 256, 256};
    p.corners[2] = {x, y - 256, 256};
    p.corners[3] = {x, y - 256, -256};
    p.blend = 1;
    p.red = p.green = p.blue = 128;
    add_particle(&p);
  }
  int step = 0;
  int64_t records = 0;
  for (auto _ : state) {
    place_camera(step++ % STEPS);
    render_frame();
    records += polygon_count + quad_count + line_count;
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["polygons/s"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  state.counters["polygons/frame"] = benchmark::Counter(
      static_cast<double>(records) / static_cast<double>(state.iterations() ? state.iterations() : 1));
}
// Without particles, and with the 160 particle slots full.
BENCHMARK(BM_RenderFrame)->Arg(0)->Arg(160);

}  // namespace

BENCHMARK_MAIN();
