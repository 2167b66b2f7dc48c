// The game's words of the test script and the autopilot.
#include "script/script_hooks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/fatal.h"
#include "core/base/pool.h"
#include "core/clock.h"
#include "core/controls.h"
#include "core/world.h"
#include "frontend/fe.h"
#include "frontend/fe_gui.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_session.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "game/waypoint.h"
#include "platform/plat_script.h"
#include "tanks/tank.h"
#include "tanks/weapons/powerup.h"

namespace {

// The autopilot's three control bits. set_keys maps each one to an action index of controls_keys.
enum : uint8_t { KEY_LEFT = 1, KEY_RIGHT = 2, KEY_THROTTLE = 4 };

// This flag is set and cleared by the "autopilot" word. script_pass drives keys only while it is
// true.
bool autopilot_on = false;
// Holds the bits last pushed to the platform. set_keys pushes only the bits that differ from it,
// so it must match the keys really held down.
uint8_t held = 0;
// Opened by "autopilot on <path>" and closed by "autopilot off". It gets one line for each change
// of the held bits.
std::FILE *record = nullptr;

// Parses a decimal argument. It returns the fallback when no digit is read, so "" gives the
// fallback and "3x" gives 3.
int number(const char *arg, int fallback) {
  char *end = nullptr;
  const long v = std::strtol(arg, &end, 10);
  return end == arg ? fallback : static_cast<int>(v);
}

// The screen and selection checks hold only while the frontend tick runs the frame in its menu
// state. During a race or a results screen they fail.
bool menus_ready() { return frame_hook == fe_tick && fe_state == FE_STATE_MENU; }

// Counts the listed players, leaving out the server's entry. The count is bounded by
// NET_MAX_PLAYERS even if net_player_count is larger, and it is 0 outside a session.
int listed_players() {
  if (!net_in_session) return 0;
  int n = 0;
  for (int i = 0; i < net_player_count && i < NET_MAX_PLAYERS; i++)
    if (net_players[i].id != NET_ID_SERVER) n++;
  return n;
}

// Player 1's keys of the autopilot's three controls go to the bits wanted.
void set_keys(uint8_t want) {
  // Pairs each bit with its action index: left 1, right 2, throttle 5.
  const struct {
    uint8_t bit;
    int action;
  } keys[] = {{KEY_LEFT, 1}, {KEY_RIGHT, 2}, {KEY_THROTTLE, 5}};
  // XOR with held picks only the bits that changed. With held 4 and want 5, only left is pushed,
  // as pressed.
  for (const auto &k : keys)
    if ((want ^ held) & k.bit) plat_push_vk(controls_keys[k.action], (want & k.bit) != 0);
  // Each change is logged as "frame bits" and flushed at once, so the file stays complete if the
  // program ends abruptly.
  if (want != held && record) {
    std::fprintf(record, "%lld %u\n", static_cast<long long>(clock_frame_count), want);
    std::fflush(record);
  }
  held = want;
}

// Succeeds only if open, write and close all succeed. Close is checked because a buffered write
// can fail there.
bool write_text(const char *path, const char *text) {
  std::FILE *f = std::fopen(path, "w");
  if (!f) return false;
  const bool ok = std::fputs(text, f) >= 0;
  return std::fclose(f) == 0 && ok;
}

// Writes the battle table when the state is battle results, and the race table otherwise. Entries
// are numbered from 1, and names are cut at 16 characters. It returns 1 even when the write fails,
// reporting only to stderr.
int write_results(const char *path) {
  std::string text;
  char line[160];
  if (fe_state == FE_STATE_NET_BATTLE_RESULTS) {
    std::snprintf(line, sizeof line, "battle %d\n", net_battle_result_count);
    text += line;
    // Bounded by NET_MAX_RESULTS as well as the reported count.
    for (int i = 0; i < net_battle_result_count && i < NET_MAX_RESULTS; i++) {
      const sNetBattleEntry &e = net_battle_results[i];
      std::snprintf(line, sizeof line, "%d id %u name %.16s tank %u lobby %u lasted %u\n", i + 1, e.player_id,
                    e.name, e.tank_number, e.lobby_number, e.lasted);
      text += line;
    }
  } else {
    std::snprintf(line, sizeof line, "race %d\n", net_race_result_count);
    text += line;
    for (int i = 0; i < net_race_result_count && i < NET_MAX_RESULTS; i++) {
      const sNetRaceEntry &e = net_race_results[i];
      std::snprintf(line, sizeof line, "%d id %u name %.16s tank %u lobby %u ms %u\n", i + 1, e.player_id,
                    e.name, e.tank_number, e.lobby_number, e.total_ms);
      text += line;
    }
  }
  if (!write_text(path, text.c_str())) std::fprintf(stderr, "test script: cannot write %s\n", path);
  return 1;
}

int write_race(const char *path) {
  std::string text;
  char line[160];
  // Player 1's line comes first, then one line per AI entry. Without results a placeholder line is
  // written.
  if (results_ready) {
    const sPlayerResult &p = race_results.player[0];
    std::snprintf(line, sizeof line, "player tank %u place %u laps %u %u %u race %u best %u\n", p.tank_number,
                  p.place, p.lap_ms[0], p.lap_ms[1], p.lap_ms[2], p.race_ms, p.best);
    text += line;
    for (const sAiResult &a : race_results.ai) {
      std::snprintf(line, sizeof line, "ai tank %u place %u ms %u\n", a.tank_number, a.place, a.time);
      text += line;
    }
  } else {
    text += "no results yet\n";
  }
  // Where every tank is now: a race cut short still shows whether two runs went alike.
  std::snprintf(line, sizeof line, "frame %d ms %d\n", clock_frame_count, clock_total_ms);
  text += line;
  // Slot 0 is player 1's tank and slots 1 to 7 are ai_tanks[0] to ai_tanks[6]. A slot with no tank
  // data is skipped.
  for (int i = 0; i < 8; i++) {
    const sTank *t = tank_data(i == 0 ? player_tanks[0] : ai_tanks[i - 1]);
    if (!t) continue;
    std::snprintf(line, sizeof line, "tank %d at %d %d %d laps %d\n", i, t->kv.world.base.x,
                  t->kv.world.base.y, t->kv.world.base.z, t->laps_done);
    text += line;
  }
  if (!write_text(path, text.c_str())) std::fprintf(stderr, "test script: cannot write %s\n", path);
  return 1;
}

}  // namespace

// Steers toward the waypoint after the tank's current one (next[0]), or toward the current one
// when it has none. Throttle is always held, and the result is 0 without a level or a player tank.
uint8_t script_autopilot_keys() {
  if (!level_loaded || !player_tanks[0]) return 0;
  sTank *t = tank_data(player_tanks[0]);
  if (!t) return 0;
  if (!t->current_waypoint) return KEY_THROTTLE;
  const sWayPoint *w = waypoint_data(t->current_waypoint);
  const uint32_t target = w && w->next[0] ? static_cast<uint32_t>(w->next[0]) : t->current_waypoint;
  const sWorldData *g = world_data(target);
  if (!g) return KEY_THROTTLE;
  // Only the horizontal offset is used; height is ignored.
  const double dx = g->base.x - t->kv.world.base.x, dz = g->base.z - t->kv.world.base.z;
  const sMatrix &m = t->kv.world.matrix;
  // Positive: the target lies to the left of the tank's forward axis (x right, z forward, seen
  // from above).
  const double cross = m.m[6] * dz - m.m[8] * dx;
  // side is cross divided by 4096 times the distance. At zero distance it is 0, so only throttle
  // is held.
  const double len = std::hypot(dx, dz) * 4096.0;
  const double side = len > 0 ? cross / len : 0;
  // Between -0.08 and 0.08 the tank drives straight. A side of 0.1 gives left plus throttle, which
  // is 5.
  uint8_t keys = KEY_THROTTLE;
  if (side > 0.08) keys |= KEY_LEFT;
  if (side < -0.08) keys |= KEY_RIGHT;
  return keys;
}

// Returns nonzero when the condition named by word holds and 0 for an unknown word. The argument
// is read as a number, with a fallback for each word.
int script_check(const char *word, const char *arg) {
  if (std::strcmp(word, "screen") == 0) return menus_ready() && fe_screen == number(arg, -1);
  if (std::strcmp(word, "kind") == 0) {
    const sGuiScreen *s = menus_ready() ? fe_screen_rec(fe_screen) : nullptr;
    return s && static_cast<int>(s->kind) == number(arg, -1);
  }
  if (std::strcmp(word, "state") == 0) return static_cast<int>(fe_state) == number(arg, -1);
  if (std::strcmp(word, "selected") == 0) return menus_ready() && fe_selection == number(arg, -2);
  if (std::strcmp(word, "sessions") == 0) return net_session_count >= number(arg, 1);
  if (std::strcmp(word, "players") == 0) return listed_players() >= number(arg, 1);
  // Needs a session, since listed_players is 0 outside one and would always pass.
  if (std::strcmp(word, "players_at_most") == 0) return net_in_session && listed_players() <= number(arg, 0);
  if (std::strcmp(word, "racing") == 0) return frame_hook == race_frame && race_running == 1;
  if (std::strcmp(word, "faded_in") == 0)
    return frame_hook == race_frame && race_running == 1 && fade_in_time == 0;
  if (std::strcmp(word, "net_results") == 0)
    return frame_hook == fe_tick &&
           (fe_state == FE_STATE_NET_RACE_RESULTS || fe_state == FE_STATE_NET_BATTLE_RESULTS);
  if (std::strcmp(word, "race_results") == 0) return results_ready != 0;
  // Compares against laps_recorded, not laps_done.
  if (std::strcmp(word, "laps") == 0) {
    const sTank *t = level_loaded && player_tanks[0] ? tank_data(player_tanks[0]) : nullptr;
    return t && t->laps_recorded >= number(arg, 1);
  }
  return 0;
}

// Returns 1 for a handled word and 0 for an unknown one.
int script_run(const char *word, const char *arg) {
  if (std::strcmp(word, "autopilot") == 0) {
    // Releases every held key through set_keys, which still logs that change, and only then closes
    // the record file.
    if (std::strncmp(arg, "off", 3) == 0) {
      autopilot_on = false;
      set_keys(0);
      if (record) std::fclose(record);
      record = nullptr;
      return 1;
    }
    autopilot_on = true;
    // After an optional "on" and blanks, the rest of the argument names the record file. If a file
    // is already open it is kept, and the new name is ignored.
    const char *file = arg + (std::strncmp(arg, "on", 2) == 0 ? 2 : 0);
    while (*file == ' ' || *file == '\t') file++;
    if (*file && !record) record = std::fopen(file, "w");
    return 1;
  }
  // Takes blocks at each size, from the largest down to POOL_ALIGN by halving, until that size
  // fails. It then raises a fatal error with the argument as its message, so this branch never
  // returns.
  if (std::strcmp(word, "use_up_pool") == 0) {
    // The blocks are never freed: the fatal error ends the program.
    for (size_t size = POOL_MAX_BLOCK; size >= POOL_ALIGN; size /= 2)
      while (pool_alloc(size)) {
      }
    fatal_error("%s", arg);
  }
  if (std::strcmp(word, "net_bind") == 0) {
    // The address is cut to fit its buffer.
    std::snprintf(net_bind_address, sizeof net_bind_address, "%s", arg);
    return 1;
  }
  if (std::strcmp(word, "write_port") == 0) {
    char line[32];
    // Writes the port of the current network handle, or 0 when there is none.
    std::snprintf(line, sizeof line, "%d\n", net_dplay ? net_ops->port(net_dplay) : 0);
    if (!write_text(arg, line)) std::fprintf(stderr, "test script: cannot write %s\n", arg);
    return 1;
  }
  if (std::strcmp(word, "write_results") == 0) return write_results(arg);
  if (std::strcmp(word, "write_race") == 0) return write_race(arg);
  if (std::strcmp(word, "show") == 0) {
    const sGuiScreen *s = fe_screen_rec(fe_screen);
    std::printf(
        "test script: state %u screen %d kind %d selected %d sessions %d players %d tanks %d mode %d "
        "course %s%s\n",
        fe_state, fe_screen, s ? static_cast<int>(s->kind) : -1, fe_selection, net_session_count,
        listed_players(), net_tank_count, game_mode, course_name, frame_hook == race_frame ? " racing" : "");
    // The crates a network game shares: the host's listed ones, a player's proxies of them.
    if (level_loaded && net_in_session) {
      int crates = 0;
      // Counts the slots that hold a non-zero id.
      for (uint32_t id : net_powerups) crates += id != 0;
      std::printf("test script: network crates %d option %d\n", crates, net_option_flag);
    }
    // Player 1's tank on a loaded course: where it is, how fast it goes, its waypoint and laps.
    if (const sTank *t = level_loaded && player_tanks[0] ? tank_data(player_tanks[0]) : nullptr)
      std::printf(
          "test script: tank at %d %d %d velocity %d %d %d waypoint %u laps %d recorded %d racing %d "
          "keys %u\n",
          t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z, t->kv.velocity.x, t->kv.velocity.y,
          t->kv.velocity.z, t->current_waypoint, t->laps_done, t->laps_recorded, t->racing, held);
    // Flushed so the status lines appear at once.
    std::fflush(stdout);
    return 1;
  }
  return 0;
}

namespace {

// Runs once per pass through the hooks. While the autopilot is on, keys come from it only during a
// running race; otherwise every key is released.
void script_pass() {
  if (!autopilot_on) return;
  set_keys(frame_hook == race_frame && race_running == 1 ? script_autopilot_keys() : 0);
}

}  // namespace

// The hook table is static, so the pointer handed to the platform stays valid after this returns.
// Its last entry reports the frame count.
void script_hooks_install() {
  static const sPlatScriptHooks hooks = {script_check, script_run, script_pass,
                                         [] { return clock_frame_count; }};
  plat_script_set_hooks(&hooks);
}
