// The network game's start: the host deals the course's start positions until every player has
// acknowledged, every machine loads the course and creates its tank, and the race opens for all
// once the host has seen every player loaded and the shared objects applied.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/fatal.h"
#include "core/base/pool.h"
#include "core/base/stream.h"
#include "core/clock.h"
#include "core/objects.h"
#include "core/world.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_session.h"
#include "game/camera.h"
#include "game/classes.h"
#include "game/hud.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "graphics/drv.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "graphics/texture.h"
#include "tanks/tank.h"
#include "tanks/weapons/powerup.h"

// Start positions of the current mode read from the course's net file; in_use marks each one dealt
// so no two players share it.
sNetStartPos net_start_positions[NET_MAX_START_POSITIONS];
int net_start_position_count = 0;
// Per player index: the dealt slot, whether the player acknowledged it, and ms since its position
// was last sent.
int net_start_slot[NET_MAX_PLAYERS];
int net_start_acked[NET_MAX_PLAYERS];
int net_start_resend_ms[NET_MAX_PLAYERS];
// Total ms spent waiting for acknowledgements; 8000 ends the wait.
int net_start_wait_ms = 0;
int net_all_loaded = 0;
// Ms since the object list was last sent while the host waits for every player to be ready; reset
// at 2000.
int net_object_list_resend_ms = 0;
int net_host_wait_ms = 0;
int net_client_wait_ms = 0;
int net_object_list_received = 0;
sList *net_own_shells = nullptr;
sList *net_remote_shells = nullptr;
sNetServerMineList net_server_mine_lists[NET_MINE_LISTS];

void net_publish_own_data();

int net_start_game() {
  net_copy_text(loaded_course_name, course_name, sizeof loaded_course_name);
  char folder[96];
  // The course name is cut to 63 characters so the folder fits: 7 characters of prefix, 63, and
  // the terminator make 71 of 96.
  std::snprintf(folder, sizeof folder, "levels\\%.63s", course_name);
  set_level_root(folder);
  // Joins close before dealing so the player list stays the one positions are dealt to.
  net_close_joins();
  read_net_start_positions();
  assign_net_start_positions();
  net_player_state_count = 0;
  net_results_phase = net_results_done = 0;
  net_race_result_count = net_battle_result_count = 0;
  net_tanks_standing = 0;
  net_battle_state = NET_BATTLE_PLAYING;
  net_battle_winner = 0;
  net_battle_over_resend_ms = net_results_resend_ms = 0;
  net_host_wait_ms = 0;
  return 0;
}

void net_parse_start_positions(const char *text, int size, const char *file_name) {
  net_start_position_count = 0;
  if (size <= 0) return;
  // The text is read in place as a stream so the ff_ token readers can parse it; if that fails no
  // positions are kept.
  std::FILE *f = fmemopen(const_cast<char *>(text), static_cast<size_t>(size), "r");
  if (!f) return;
  sFFStream stream{};
  stream.file = f;
  const char *wanted = game_mode == GAME_MODE_NET_RACE ? "race_start_pos" : "battle_start_pos";
  for (;;) {
    char key[32];
    // Each record is a key, three floats and three ints; all six numbers are read even for
    // unwanted keys so the stream stays aligned with the next key.
    if (!ff_read_token(&stream, key, sizeof key)) break;
    float v[3] = {};
    int32_t a[3] = {};
    for (float &x : v) ff_read_float(&stream, &x);
    for (int32_t &x : a) ff_read_int(&stream, &x);
    const bool race_or_battle = network_mode();
    // Only race_start_pos in net race mode or battle_start_pos otherwise counts, compared without
    // case; outside network mode nothing is kept.
    if (!race_or_battle || strcasecmp(key, wanted) != 0) continue;
    if (net_start_position_count >= NET_MAX_START_POSITIONS) {
      // The file is closed before the fatal error.
      std::fclose(f);
      fatal_error("Too many network start positions (%s) in %s", key, file_name);
    }
    sNetStartPos &p = net_start_positions[net_start_position_count++];
    p.in_use = 0;
    // Positions beyond the world's range are held at its edges rather than overflowing.
    auto units = [](float x) {
      // One world unit is 1024 position units, so 1.5 becomes 1536.
      const double d = static_cast<double>(x) * 1024.0;
      return static_cast<int32_t>(d > 2147483647.0 ? 2147483647.0 : d < -2147483648.0 ? -2147483648.0 : d);
    };
    p.x = units(v[0]);
    p.y = units(v[1]);
    p.z = units(v[2]);
    // The unsigned multiply keeps wrapping defined; 182 steps per unit makes 360 a full 65520-step
    // turn and 90 gives 16380.
    for (int i = 0; i < 3; i++) p.angles[i] = static_cast<int32_t>(static_cast<uint32_t>(a[i]) * 182u);
  }
  std::fclose(f);
}

void read_net_start_positions() {
  char name[32];
  // The name is the course name's first three characters plus net.dat, so a course named canyon
  // gives cannet.dat.
  std::snprintf(name, sizeof name, "%.3snet.dat", course_name);
  sFFStream *s = level_root ? ff_fopen(level_root, name, "rb") : nullptr;
  if (!s) fatal_error("Network start positions file %s missing", name);
  std::string text;
  char chunk[4096];
  int n;
  // The cap is checked before each append, so at most 1 MiB plus one 4095-byte chunk is kept.
  while ((n = ff_read_bytes(s, chunk, sizeof chunk)) > 0 && text.size() < (1u << 20))
    text.append(chunk, static_cast<size_t>(n));
  ff_fclose(s);
  net_parse_start_positions(text.data(), static_cast<int>(text.size()), name);
}

static void send_start_pos(int i) {
  const sNetStartPos &p = net_start_positions[net_start_slot[i]];
  const int32_t pos[3] = {p.x, p.y, p.z};
  // Sized for the start-position record; net_write_start_pos returns the length actually sent.
  uint8_t b[28];
  net_server_send_index(i, b, net_write_start_pos(b, pos, p.angles));
}

void assign_net_start_positions() {
  seed_random();
  // Without a position for the mode there is nothing to deal.
  if (net_start_position_count <= 0) fatal_error("Network start positions all used up!");
  for (int i = 0; i < net_player_count && i < NET_MAX_PLAYERS; i++) {
    // Each player draws a random slot and walks forward to the next free one, wrapping: with 4
    // positions, slot 2 taken and a draw of 2, the player gets 3. Walking past
    // NET_MAX_START_POSITIONS steps means every position is taken, since the count never exceeds
    // that bound.
    int j = race_random() % net_start_position_count;
    int steps = 0;
    while (net_start_positions[j].in_use) {
      j = (j + 1) % net_start_position_count;
      if (++steps > NET_MAX_START_POSITIONS) fatal_error("Network start positions all used up!");
    }
    net_start_slot[i] = j;
    net_start_acked[i] = 0;
    net_start_positions[j].in_use = 1;
    send_start_pos(i);
    net_start_resend_ms[i] = 0;
  }
  net_start_wait_ms = 0;
}

// Called each frame by the host: returns 1 once every listed player acknowledged, or after 8000 ms
// in all, so the start goes on without missing acknowledgements.
int resend_net_start_positions() {
  bool all = true;
  for (int i = 0; i < net_player_count && i < NET_MAX_PLAYERS; i++) {
    if (net_start_acked[i]) continue;
    all = false;
    net_start_resend_ms[i] += game_frame_ms;
    if (net_start_resend_ms[i] >= 2000) send_start_pos(i);
  }
  if (all) return 1;
  net_start_wait_ms += game_frame_ms;
  return net_start_wait_ms >= 8000 ? 1 : 0;
}

void net_mark_start_ack(int index) {
  // Indices outside the table, such as -1 for the server, are ignored.
  if (index >= 0 && index < NET_MAX_PLAYERS) net_start_acked[index] = 1;
}

void net_reset_end_state() {
  net_battle_state = NET_BATTLE_PLAYING;
  net_battle_winner = 0;
  net_race_result_count = 0;
  net_battle_result_count = 0;
}

void net_setup_local_tank() {
  // Each vehicle class owns five tank numbers starting at class times 5 plus 1; class 2 owns 11 to
  // 15. A choice outside the range falls back to the first and is republished so other players see
  // it.
  const int first = vehicle_class * 5 + 1;
  if (tank_number_p1 < first || tank_number_p1 > first + 4) {
    tank_number_p1 = first;
    std::snprintf(tank_file_p1, sizeof tank_file_p1, "tank%d.dat", first);
    net_own_player_data.tank_number = static_cast<uint32_t>(first);
    net_publish_own_data();
  }
  const uint32_t id = new_plyrtank(0);
  player_tanks[0] = id;
  sTank *t = id ? tank_data(id) : nullptr;
  // With no tank made, player_tanks[0] holds 0 and nothing else is set.
  if (!t) return;
  msg_send1(id, MSG_LOAD_TANK, msg_arg(tank_file_p1));
  // The drawn and physics positions both start at the dealt position.
  t->kv.world.base.x = t->phys_pos.x = net_own_start_pos.x;
  t->kv.world.base.y = t->phys_pos.y = net_own_start_pos.y;
  t->kv.world.base.z = t->phys_pos.z = net_own_start_pos.z;
  const sAngles angles = {net_own_start_pos.angles[0], net_own_start_pos.angles[1],
                          net_own_start_pos.angles[2]};
  // The body carries the tank's heading: placing the tank copies it into the object matrix.
  fix_angles_to_mat(&t->parts[TANK_PART_BODY].matrix, &angles);
  msg_send(id, MSG_PLACE_TANK);
  t->tank_number = static_cast<uint8_t>(tank_number_p1);
  startcam_create(id, 0);
  race_tanks[0] = id;
  t->race_slot = 0;
  // Only the host counts standing tanks, toward the battle's end.
  if (net_is_host) net_tanks_standing++;
  const sNetPlayerData *own = net_player_data(net_own_index);
  t->net_colour = static_cast<uint8_t>(own->lobby_number);
}

void net_reset_lists() {
  for (sNetServerMineList &l : net_server_mine_lists) {
    // Lists are made on first use; each record goes back to the pool before the owner is cleared.
    if (!l.mines) l.mines = list_new();
    while (list_count(l.mines))
      pool_free(reinterpret_cast<void *>(list_pop_front(l.mines)), sizeof(sNetMineRecord));
    l.owner = 0;
  }
  // Shell lists are emptied and kept, not freed.
  if (!net_own_shells) net_own_shells = list_new();
  list_clear(net_own_shells);
  if (!net_remote_shells) net_remote_shells = list_new();
  list_clear(net_remote_shells);
}

void net_clear_object_table() { std::memset(net_powerups, 0, sizeof net_powerups); }

void net_reset_battle_counters() {
  net_results_phase = 0;
  net_results_done = 0;
  net_race_result_count = 0;
}

void net_reset_start_counter() {
  if (net_is_host) net_all_loaded = 0;
}

void net_install_handlers() {
  // A dedicated host gets only the to-server hook; any other host adds the peer and from-server
  // hooks; a client gets peer, from-server and lost.
  net_start_player_count = net_enum_players();
  net_forget_left_players();
  net_tank_count = 0;
  net_remote_count = 0;
  net_object_list_received = 0;
  net_server_silence_ms = 0;
  net_send_accum_ms = 0;
  net_clear_handlers();
  if (!(net_is_host && net_dedicated)) {
    net_peer_handler = net_peer_receive;
    net_from_server_handler = net_client_receive;
  }
  if (net_is_host)
    net_to_server_handler = net_server_receive;
  else
    net_lost_handler = net_session_lost;
}

void net_report_loaded() {
  if (net_is_host && net_dedicated) return;
  // The host marks itself READY at once, a client only LOADED; the client's wait timer restarts
  // here.
  net_own_player_data.status = net_is_host ? NET_STATUS_READY : NET_STATUS_LOADED;
  if (net_own_player_data.tank_number == 0)
    net_own_player_data.tank_number = static_cast<uint32_t>(tank_number_p1);
  net_publish_own_data();
  if (!net_is_host) net_client_wait_ms = 0;
}

static bool every_player_at(uint32_t status) {
  // The list is enumerated first; statuses compare as numbers, so FINISHED also passes a READY
  // check.
  net_enum_players();
  for (int i = 0; i < net_player_count; i++)
    if (net_player_data(i)->status < status) return false;
  return true;
}

static void open_race() {
  clock_init();
  if (net_is_host && net_dedicated) {
    frame_hook = net_dedicated_tick;
    render_custom_hook = net_draw_dedicated;
  } else {
    frame_hook = race_frame;
    render_custom_hook = nullptr;
    render_overlay_hook = hud_draw;
  }
}

void net_start_wait_tick() {
  // No race frame runs yet, but other players' states and mines already make and kill proxies:
  // what was killed goes here as the race frame would take it.
  world_flush_pending();
  // A client opens the race once the phase word reads RUNNING and the object list has arrived;
  // after 30000 ms without both it closes and quits or leaves.
  if (!net_is_host) {
    net_get_session_desc();
    if (net_session_word(2) == NET_PHASE_RUNNING && net_object_list_received) {
      open_race();
      return;
    }
    net_client_wait_ms += game_frame_ms;
    if (net_client_wait_ms > 30000) {
      net_close();
      if (net_lobby_launched)
        quit_flag = 1;
      else
        leave_race();
    }
    return;
  }
  // First stage: wait for every player LOADED, at most 15000 ms, then send the object list once.
  if (!net_all_loaded) {
    net_all_loaded = every_player_at(NET_STATUS_LOADED) ? 1 : 0;
    if (!net_all_loaded) {
      net_host_wait_ms += game_frame_ms;
      if (net_host_wait_ms > 15000) net_all_loaded = 1;
    }
    if (net_all_loaded) {
      net_send_object_list();
      net_object_list_resend_ms = 0;
    }
    return;
  }
  // Second stage: resend the list every 2000 ms until all are READY. net_host_wait_ms is not reset
  // between stages, so 30000 counts from the first stage's start: if loading took 5000 ms, 25000
  // ms remain.
  bool ready = every_player_at(NET_STATUS_READY);
  if (!ready) {
    net_object_list_resend_ms += game_frame_ms;
    if (net_object_list_resend_ms >= 2000) {
      net_object_list_resend_ms = 0;
      net_send_object_list();
    }
    net_host_wait_ms += game_frame_ms;
    if (net_host_wait_ms > 30000) ready = true;
  }
  if (!ready) return;
  // Word 1 is kept and word 2 becomes RUNNING, the word clients poll.
  net_set_session_words(net_session_word(1), NET_PHASE_RUNNING, 0, 0);
  net_set_session_desc();
  open_race();
}

void net_draw_waiting() {
  if (drv_clear) drv_clear(&gfx_black);
  const char *text = "Waiting for other players";
  // Centred from the string's width; on a 480-line screen y is 236.
  font_draw_string(text, (gfx_screen_width - font_string_width(text)) / 2, (gfx_screen_height - 8) / 2, 255,
                   255, 0);
}
