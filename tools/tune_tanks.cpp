// Races the sample courses headless, seeded, at a fixed frame time, and reports per tank the lap
// times and speeds, the share of ticks with a track off the road, tank and edge contacts, stuck
// recoveries and the top speed, then the winning computer tank's race and best lap against the
// best-times table's defaults: the numbers the tank files and AI profiles are tuned by.
//   tune_tanks [course|all] [class 0-2|all] [frame ms] [demo]
// A race is a single race with player 1 on the harness's autopilot for two laps (then it stops
// short of the line, so that the race goes on until every computer tank has finished); with
// "demo" it is a demonstration race (its AI tanks drive slower) until the demo tank's third lap.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"
#include "tests/support/tank_stats.h"

namespace {

// The best-times table's first entries for a new player.
constexpr int64_t DEFAULT_RACE_MS = 300000, DEFAULT_LAP_MS = 120000;

std::string clock_text(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms / 10 % 100));
  return text;
}

struct Finish {
  int64_t race_ms = 0, best_lap_ms = 0;
  int tank_number = 0;
};

// One race; returns the winning computer tank's finish (race_ms 0 when none finished).
Finish race(const char *course, int cls, int frame_ms, bool demo) {
  sHarnessConfig config;
  config.frame_ms = frame_ms;
  config.seed = 7;
  config.draw = false;
  harness_start(config);
  demo_mode = demo ? 1 : 0;
  harness_start_race(course, GAME_MODE_SINGLE_RACE, cls, 5 * cls + 1);
  harness_autopilot(!demo);
  sTankStatsRun run;
  run.frame_ms = frame_ms;
  // Each AI tank's three laps as it records them (the level may unload before the last one).
  std::vector<Finish> finishes(TANK_STATS_SLOTS);
  Finish player;
  harness_run_until(
      [&] {
        if (!level_loaded) return true;
        run.sample();
        idle_time = 0;
        bool all = true;
        for (int slot = 0; slot < TANK_STATS_SLOTS; slot++) {
          const uint32_t id = slot == 0 && demo && demo_tank ? demo_tank : race_tanks[slot];
          const sTank *t = id ? tank_data(id) : nullptr;
          if (!t || slot == 1) continue;
          Finish &f = slot >= 2 ? finishes[size_t(slot)] : player;
          if (t->laps_recorded >= 3 && !f.race_ms) {
            f.tank_number = t->tank_number;
            f.best_lap_ms = t->laps[0].ms;
            for (const sLapRecord &l : t->laps) {
              f.race_ms += l.ms;
              if (l.ms < f.best_lap_ms) f.best_lap_ms = l.ms;
            }
          }
          if (slot >= 2 && !f.race_ms) all = false;
          if (slot == 0 && !demo && t->laps_recorded >= 2 && !player.best_lap_ms) {
            player.best_lap_ms = std::min(t->laps[0].ms, t->laps[1].ms);
            player.race_ms = t->laps[0].ms + t->laps[1].ms;
            harness_autopilot(false);
          }
        }
        if (demo) return demo_tank && tank_data(demo_tank) && tank_data(demo_tank)->laps_done >= 3;
        return all;
      },
      20 * 60 * 1000 / frame_ms);
  harness_autopilot(false);
  std::printf("%s, class %d, %d ms frames%s\n%s", course, cls, frame_ms, demo ? ", demo" : "",
              run.report().c_str());
  // Where each tank ended, to find one that fell behind.
  for (int slot = 0; slot < TANK_STATS_SLOTS && level_loaded; slot++) {
    const uint32_t id = slot == 0 && demo && demo_tank ? demo_tank : race_tanks[slot];
    const sTank *t = id ? tank_data(id) : nullptr;
    if (!t) continue;
    const int32_t flags = slot >= 2 ? reinterpret_cast<const sAITankData *>(t)->flags : 0;
    std::printf("slot %d at (%d, %d) units, waypoint %u, progress %d, flags %x, physics %d\n", slot,
                t->phys_pos.x / 1024, t->phys_pos.z / 1024, t->current_waypoint, t->progress, flags,
                t->physics_on);
  }
  Finish winner;
  for (const Finish &f : finishes)
    if (f.race_ms && (!winner.race_ms || f.race_ms < winner.race_ms)) winner = f;
  if (player.race_ms)
    std::printf("player 1 (autopilot): two laps %s, best lap %s\n", clock_text(player.race_ms).c_str(),
                clock_text(player.best_lap_ms).c_str());
  return winner;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string course_arg = argc > 1 ? argv[1] : "england", class_arg = argc > 2 ? argv[2] : "0";
  const int frame_ms = argc > 3 ? std::atoi(argv[3]) : 25;
  const bool demo = argc > 4 && std::strcmp(argv[4], "demo") == 0;
  std::vector<std::string> courses = {course_arg};
  if (course_arg == "all") courses = {"england", "mexico", "swamp"};
  std::vector<int> classes;
  if (class_arg == "all")
    classes = {0, 1, 2};
  else
    classes = {std::atoi(class_arg.c_str())};
  if (classes[0] < 0 || classes[0] > 2 || frame_ms < 10 || frame_ms > 100) {
    std::fprintf(stderr, "usage: tune_tanks [course|all] [class 0-2|all] [frame ms 10-100] [demo]\n");
    return 2;
  }
  std::string summary = "course   class  winner  race      best lap  (defaults " +
                        clock_text(DEFAULT_RACE_MS) + ", " + clock_text(DEFAULT_LAP_MS) + ")\n";
  for (const std::string &course : courses)
    for (int cls : classes) {
      const Finish w = race(course.c_str(), cls, frame_ms, demo);
      char line[160];
      if (w.race_ms)
        std::snprintf(
            line, sizeof line, "%-8s %5d  %6d  %-8s  %-8s  %s\n", course.c_str(), cls, w.tank_number,
            clock_text(w.race_ms).c_str(), clock_text(w.best_lap_ms).c_str(),
            w.race_ms < DEFAULT_RACE_MS && w.best_lap_ms < DEFAULT_LAP_MS ? "beats both" : "SLOWER");
      else
        std::snprintf(line, sizeof line, "%-8s %5d  no computer tank finished\n", course.c_str(), cls);
      summary += line;
      std::fflush(stdout);
    }
  std::printf("\n%s", summary.c_str());
  std::fflush(stdout);
  _exit(0);
}
