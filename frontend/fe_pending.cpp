// PENDING(frontend): the menus load their screens, sounds and music and start a race only when the
// player asks; until then entering the menus starts a single race at once on the command line's
// course, class and tank (a demonstration race with -1a), and after a race the next one (when the course is
// installed).
#include "frontend/fe_pending.h"

#include <cstdio>
#include <cstring>

#include "core/base/ff.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"

int32_t fe_paper_style = 0;
int fe_pending_autostart = 1;

void enter_front_end() {
  race_results.pending = 0;
  frame_hook = nullptr;
  render_custom_hook = nullptr;
  render_overlay_hook = nullptr;
  if (!fe_pending_autostart) return;
  // Only a course that is installed can be offered.
  char folder[96];
  std::snprintf(folder, sizeof folder, "levels\\%.63s", course_name);
  sFFRoot *root = ff_cwd_dir ? ff_open_root(folder, ff_cwd_dir) : nullptr;
  if (!root) return;
  ff_close_root(root);
  game_mode = GAME_MODE_SINGLE_RACE;
  if (vehicle_class < 0 || vehicle_class > 2) vehicle_class = 0;
  tank_number_p1 = vehicle_class * 5 + 1;
  // A tank file given on the command line wins; else the class's first tank.
  if (std::strcmp(tank_file_p1, "tank1.dat") == 0)
    std::snprintf(tank_file_p1, sizeof tank_file_p1, "tank%d.dat", tank_number_p1);
  race_start_pending = 1;
}
