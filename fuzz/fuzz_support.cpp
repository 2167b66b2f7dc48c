#include "fuzz/fuzz_support.h"

#include <cstdio>

#include "core/base/fatal.h"
#include "core/base/list.h"
#include "game/bckgrdob.h"
#include "game/camera.h"
#include "game/crush.h"
#include "game/fall.h"
#include "game/hud.h"
#include "game/kvworld.h"
#include "game/obstacle.h"
#include "game/waypoint.h"
#include "tanks/mine.h"
#include "tanks/powerup.h"
#include "tanks/ufo.h"

char fuzz_last_fatal[256] = "";

static void throw_fatal(const char *text) {
  std::snprintf(fuzz_last_fatal, sizeof fuzz_last_fatal, "%s", text ? text : "");
  throw FuzzFatal{};
}

void fuzz_setup() {
  fatal_reset_for_tests();
  fatal_final_hook = throw_fatal;
}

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
