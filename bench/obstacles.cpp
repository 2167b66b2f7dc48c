// The tanks' obstacle test: obstacle_grid_collide over 500 obstacles spread over the 8 x 8 grid,
// beside a scan of all 500 with the same box test. Both must agree on hit or miss for every query;
// the ratio of their times is what the grid buys (one core, no course).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/objects.h"
#include "core/sym.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/trackobj/obstacle.h"

namespace {

// Each obstacle is a box in a shared list; raising this count makes the full scan dearer, and the
// setup's walk to a random obstacle longer.
constexpr int OBSTACLES = 500;
constexpr int QUERIES = 4096;

struct Setup {
  sList *all = nullptr;
  std::vector<sVector> starts, ends;
};

// Built on the first call and shared by both benchmarks; the fixed seed 7 gives the same obstacles
// and queries on every run.
const Setup &setup() {
  static Setup s = [] {
    Setup r;
    sym_init();
    objects_init();
    objects_init_world();
    register_game_classes();
    obstacle_grid_init();
    r.all = list_new();
    std::mt19937 rng(7);
    // The grid is eight cells wide, each 1 << shift units; both x and z are drawn from this one
    // range, kept 4096 inside each edge.
    const int32_t lo = obstacle_grid_origin_x, span = 8 << obstacle_grid_shift_x;
    std::uniform_int_distribution<int32_t> place(lo + 4096, lo + span - 4096), step(-2000, 2000);
    for (int i = 0; i < OBSTACLES; i++) {
      const uint32_t id = new_object(obstacle_class);
      sObstacleData *d = obstacle_data(id);
      d->gen.kv.world.base.x = place(rng), d->gen.kv.world.base.z = place(rng);
      // Every obstacle is a box 2000 units across, centred on its base.
      d->gen.kv.box_min = {-1000, -1000, -1000};
      d->gen.kv.box_max = {1000, 1000, 1000};
      msg_send(id, MSG_SHOW);
      list_push_front(id, r.all);
    }
    // Segments of about two units near obstacles or in the open.
    for (int i = 0; i < QUERIES; i++) {
      sVector a{place(rng), step(rng) / 4, place(rng)};
      // Odd queries start within 2000 units of a randomly chosen obstacle, so many of them hit;
      // even ones start anywhere in the range.
      if (i % 2) {
        const int k = static_cast<int>(rng() % OBSTACLES);
        sListNode *n = r.all->next;
        for (int j = 0; j < k; j++) n = n->next;
        const sBaseData &b = obstacle_data(static_cast<uint32_t>(n->data))->gen.kv.world.base;
        a = {b.x + step(rng), step(rng) / 4, b.z + step(rng)};
      }
      r.starts.push_back(a);
      // The end moves up to 2000 units in x and z from the start, at the same height.
      r.ends.push_back({a.x + step(rng), a.y, a.z + step(rng)});
    }
    return r;
  }();
  return s;
}

// Only hit or miss is compared, not the hit point or normal; the first disagreement ends the
// check.
bool agree(const Setup &s) {
  for (int i = 0; i < QUERIES; i++) {
    sVector h{}, n{};
    const bool grid = obstacle_grid_collide(0, &s.starts[i], &s.ends[i], &h, &n) != 0;
    const bool scan = obstacle_scan_collide(s.all, 0, &s.starts[i], &s.ends[i], &h, &n) != 0;
    if (grid != scan) return false;
  }
  return true;
}

void BM_GridCollide(benchmark::State &state) {
  const Setup &s = setup();
  if (!agree(s)) state.SkipWithError("the grid and the scan disagree");
  int i = 0, hits = 0;
  for (auto _ : state) {
    sVector h{}, n{};
    hits += obstacle_grid_collide(0, &s.starts[i], &s.ends[i], &h, &n) != 0;
    // Cycles through the 4096 queries, so timings average over near and open segments alike.
    i = (i + 1) % QUERIES;
  }
  state.counters["queries/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["hits"] = hits;
}
BENCHMARK(BM_GridCollide);

void BM_ScanAll(benchmark::State &state) {
  const Setup &s = setup();
  int i = 0, hits = 0;
  for (auto _ : state) {
    sVector h{}, n{};
    hits += obstacle_scan_collide(s.all, 0, &s.starts[i], &s.ends[i], &h, &n) != 0;
    i = (i + 1) % QUERIES;
  }
  state.counters["queries/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["hits"] = hits;
}
BENCHMARK(BM_ScanAll);

}  // namespace

BENCHMARK_MAIN();
