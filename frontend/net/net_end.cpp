// The end of a network game: finish and elimination reports repeated until answered, the host's
// results, the end phase's time limits, leaving, players that go silent or leave, and the
// dedicated host's own frame.
#include <cstring>

#include "core/clock.h"
#include "core/controls.h"
#include "core/input.h"
#include "core/objects.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_proxy.h"
#include "frontend/net/net_session.h"
#include "game/classes.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/race.h"
#include "game/session.h"
#include "graphics/drv.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "graphics/render.h"
#include "tanks/tank.h"

// Runs the end of a network game for host and players, driven once a frame by net_end_game_tick
// or, on a dedicated host, net_dedicated_tick. A finished racer or eliminated fighter sends its
// report to the server and repeats it every 1000 ms while its countdown stays nonzero. The host
// waits until every listed player has a result, then sets the results phase in the session
// description and rebroadcasts the table each second. Players learn of that phase from the session
// words. Every path ends in net_leave_game or net_end_dedicated, and both close the connection
// before leave_race.
int net_finish_resend_ms = 0;
int net_out_resend_ms = 0;
int net_results_resend_ms = 0;
int net_results_phase = 0;
int net_results_done = 0;
int net_dedicated_end_ms = 0;
int net_game_ended = 0, net_show_race_results = 0, net_show_battle_results = 0;

void net_publish_own_data();

void net_send_race_finished() {
  uint32_t total = 0;
  // The report carries the summed lap times of the local tank, or 0 when there is none.
  if (sTank *t = player_tanks[0] ? tank_data(player_tanks[0]) : nullptr)
    for (const sLapRecord &lap : t->laps) total += static_cast<uint32_t>(lap.ms);
  uint8_t b[8];
  net_write_u32(b, NETMSG_RACE_FINISHED, total);
  net_send_server(b, 8);
  // Sent once unreliably and once guaranteed; net_finish_tick repeats the report each time this
  // 1000 ms countdown runs out.
  net_send_server_guaranteed(b, 8);
  net_finish_resend_ms = 1000;
  net_own_player_data.status = NET_STATUS_FINISHED;
  net_publish_own_data();
}

void net_send_player_out() {
  uint8_t b[4];
  net_write_word(b, NETMSG_PLAYER_OUT);
  net_send_server(b, 4);
  net_send_server_guaranteed(b, 4);
  net_own_player_data.status = NET_STATUS_FINISHED;
  net_publish_own_data();
  net_out_resend_ms = 1000;
}

void net_check_timeouts() {
  if (net_is_host) {
    int candidate = -1;
    for (int i = 0; i < net_player_state_count; i++) {
      // Tested before this frame's time is added, and a later index replaces an earlier one, so at
      // most one silent player, the last over 10000 ms, is dropped per call.
      if (net_silence_ms[i] > 10000) candidate = i;
      net_silence_ms[i] += game_frame_ms;
    }
    if (candidate < 0) return;
    // Removes the tank first, then the silence entry, then refreshes the player list so the
    // departure shows.
    net_remove_player_by_id(net_player_states[candidate]);
    net_remove_state_entry(candidate);
    net_enum_players();
    return;
  }
  if (net_server_silence_ms > 10000) {
    // A game started from a lobby quits outright; otherwise the player leaves without a results
    // screen.
    if (net_lobby_launched)
      quit_flag = 1;
    else
      net_leave_game(0);
  }
  net_server_silence_ms += game_frame_ms;
}

static bool has_result(uint32_t id) {
  if (game_mode == GAME_MODE_NET_RACE) {
    for (int i = 0; i < net_race_result_count; i++)
      if (net_race_results[i].player_id == id) return true;
  } else {
    for (int i = 0; i < net_battle_result_count; i++)
      if (net_battle_results[i].player_id == id) return true;
  }
  return false;
}

void net_host_check_results() {
  // Refreshes the player list on one frame in 16, so a player who left stops being waited for.
  if (clock_frame_count % 16 == 11) net_enum_players();
  int missing = 0;
  uint32_t last = 0;
  for (int i = 0; i < net_player_count; i++)
    if (!has_result(net_players[i].id)) {
      missing++;
      last = net_players[i].id;
    }
  if (missing == 0) {
    // Every listed player has a result, so the results phase starts and reaches players through
    // the session words that net_finish_tick reads.
    net_results_phase = 1;
    net_set_session_words(net_session_word(1), NET_PHASE_RESULTS, 0, 0);
    net_set_session_desc();
    net_adjust_race_results();
    net_send_results();
    net_results_resend_ms = 1000;
    // Restarts the 20000 ms limit that net_dedicated_tick counts in the results phase.
    net_dedicated_end_ms = 0;
    return;
  }
  // In a battle, the one player still without a result is the last survivor; it is told it won
  // every 1000 ms, using the countdown it shares with net_host_check_battle_winner.
  if (missing != 1 || game_mode != GAME_MODE_NET_BATTLE) return;
  if (net_battle_over_resend_ms != 0) {
    net_battle_over_resend_ms -= game_frame_ms;
    if (net_battle_over_resend_ms > 0) return;
    net_battle_over_resend_ms = 0;
  }
  uint8_t b[5];
  net_server_send_to(last, b, net_write_byte(b, NETMSG_BATTLE_RESULT, 1));
  net_battle_over_resend_ms = 1000;
}

void net_adjust_race_results() {
  if (net_race_result_count < 2) return;
  // Entries are in arrival order, so entry 0 is the first to finish. A later entry whose total is
  // smaller is set just above it: first 90000 and second 85000 make the second 90010.
  const uint32_t first = net_race_results[0].total_ms;
  for (int i = 1; i < net_race_result_count; i++)
    if (net_race_results[i].total_ms < first) net_race_results[i].total_ms = first + 10;
}

void net_send_results() {
  uint8_t b[NET_RESULTS_MSG];
  if (game_mode == GAME_MODE_NET_RACE)
    net_write_race_results(b, net_race_results, net_race_result_count);
  else
    net_write_battle_results(b, net_battle_results, net_battle_result_count);
  // The whole buffer is broadcast whatever the entry count.
  net_server_broadcast(b, NET_RESULTS_MSG);
}

void net_host_results_tick() {
  net_enum_players();
  // Done when nobody else is left to receive results: no players at all, or a non-dedicated host
  // alone with itself.
  if (net_player_count == 0 || (!net_dedicated && net_player_count == 1 && net_players[0].id == net_own_id)) {
    net_results_done = 1;
    return;
  }
  net_results_resend_ms -= game_frame_ms;
  if (net_results_resend_ms <= 0) {
    net_results_resend_ms = 1000;
    net_send_results();
  }
}

void net_finish_tick() {
  // While a finish report is pending, the host does not check results yet.
  if (net_finish_resend_ms != 0) {
    net_finish_resend_ms -= game_frame_ms;
    if (net_finish_resend_ms <= 0) net_send_race_finished();
    net_check_timeouts();
    return;
  }
  if (net_is_host) {
    net_host_check_results();
    if (!net_results_phase) net_check_timeouts();
    return;
  }
  net_get_session_desc();
  // A player enters the results phase only when the host's session words say so.
  if (net_session_word(2) >= NET_PHASE_RESULTS)
    net_results_phase = 1;
  else
    net_check_timeouts();
}

void net_end_game_tick() {
  if (game_mode == GAME_MODE_NET_RACE) {
    if (!net_results_phase) {
      net_finish_tick();
      return;
    }
    // The first 10000 ms of the results phase only accumulate time.
    if (race_over_time < 10000) {
      race_over_time += game_frame_ms;
      return;
    }
    if (net_is_host) net_host_results_tick();
    if (net_results_done) {
      race_over_time = 0;
      net_leave_game(1);
      return;
    }
    race_over_time += game_frame_ms;
    // Without an answer, the host leaves with results after 20000 ms in all and a player leaves
    // without them after 15000 ms.
    if (net_is_host && race_over_time > 20000) {
      race_over_time = 0;
      net_leave_game(1);
    } else if (!net_is_host && race_over_time > 15000) {
      race_over_time = 0;
      net_leave_game(0);
    }
    return;
  }
  if (net_battle_state == NET_BATTLE_PLAYING) {
    // The countdown starts at 0, so the first call sends the elimination report at once, and later
    // calls repeat it every 1000 ms.
    net_out_resend_ms -= game_frame_ms;
    if (net_out_resend_ms <= 0) net_send_player_out();
    return;
  }
  bool done;
  if (net_is_host) {
    // The host uses its own count of standing tanks; a player counts unwasted tanks in race_tanks
    // and accepts one survivor.
    done = net_tanks_standing == 0;
  } else {
    int standing = 0;
    for (uint32_t id : race_tanks)
      if (sTank *t = id ? tank_data(id) : nullptr) standing += t->wasted ? 0 : 1;
    done = standing <= 1;
  }
  if (!done) return;
  race_over_time += game_frame_ms;
  if (net_is_host) {
    net_results_resend_ms -= game_frame_ms;
    if (net_results_resend_ms <= 0) {
      net_results_resend_ms = 1000;
      net_send_results();
    }
  }
  // The battle ends with results shown 10000 ms after it is decided.
  if (race_over_time >= 10000) {
    race_over_time = 0;
    net_leave_game(1);
  }
}

void net_send_leaving() {
  uint8_t b[5];
  net_broadcast_guaranteed(b, net_write_byte(b, NETMSG_LEAVING, net_is_host ? 1 : 0));
}

void net_leave_game(int show) {
  net_close();
  net_game_ended = 1;
  race_results.pending = 0;
  if (show == 1) {
    // show is 1 only when results exist or the host sent them; they open the screen of the current
    // mode.
    if (game_mode == GAME_MODE_NET_RACE)
      net_show_race_results = 1;
    else
      net_show_battle_results = 1;
  }
  leave_race();
}

void net_session_lost(int, const uint8_t *, int) {
  const int entries = game_mode == GAME_MODE_NET_RACE ? net_race_result_count : net_battle_result_count;
  // The results screen opens only if the current mode's table has entries.
  net_leave_game(entries > 0 ? 1 : 0);
}

void net_remove_player(int slot) {
  if (slot < 0 || slot >= net_tank_count) return;
  const uint32_t tank = net_tank_objects[slot];
  netshell_retire_owner(net_tank_players[slot]);
  if (sTank *t = tank_data(tank)) {
    // net_word marks a tank already counted out, so a player who leaves is subtracted from the
    // host's standing count only once.
    if (t->net_word == 0) {
      t->net_word = 1;
      if (net_is_host) net_tanks_standing--;
    }
    tank_stop_effects(t);
  }
  msg_send(tank, MSG_KILL);
  if (special_draw_list) list_remove(tank, special_draw_list);
  // The removed tank's race_tanks entry is cleared, searching from slot 2; the first match only.
  for (int i = 2; i < RACE_TANK_SLOTS; i++)
    if (race_tanks[i] == tank) {
      race_tanks[i] = 0;
      break;
    }
  // Later entries shift down so the arrays stay packed and keep their order.
  for (int i = slot; i + 1 < net_tank_count; i++) {
    net_tank_players[i] = net_tank_players[i + 1];
    net_tank_objects[i] = net_tank_objects[i + 1];
  }
  net_tank_count--;
  net_remote_count = net_tank_count;
}

void net_remove_player_by_id(uint32_t id) {
  for (int i = 0; i < net_tank_count; i++)
    if (net_tank_players[i] == id) {
      net_remove_player(i);
      return;
    }
}

void net_remove_player_by_object(uint32_t object) {
  for (int i = 0; i < net_tank_count; i++)
    if (net_tank_objects[i] == object) {
      net_remove_player(i);
      return;
    }
}

void net_dedicated_tick() {
  if (net_results_phase) {
    net_host_results_tick();
    if (net_results_done) {
      net_end_dedicated();
      return;
    }
    net_dedicated_end_ms += game_frame_ms;
    // The dedicated host ends 20000 ms after the results phase starts even if players remain.
    if (net_dedicated_end_ms > 20000) {
      net_end_dedicated();
      return;
    }
  } else {
    net_host_check_results();
    net_check_timeouts();
  }
  // Control slot 7 quits, from its key or, when a joystick is used, its button.
  const int key = controls_keys[7];
  const int button = controls_buttons[7];
  const bool quit =
      (key && input_key_state(key)) || (controls_config.use_joystick && button && input_key_state(button));
  // This exit sets no end flag and opens no results, unlike net_end_dedicated.
  if (quit && net_in_session) {
    net_close();
    leave_race();
  }
}

void net_end_dedicated() {
  net_close();
  net_game_ended = 1;
  if (game_mode == GAME_MODE_NET_RACE)
    net_show_race_results = 1;
  else
    net_show_battle_results = 1;
  leave_race();
}

void net_draw_dedicated() {
  if (drv_clear) drv_clear(&gfx_black);
  const char *text = "Dedicated Server";
  // The title is centred: a 640-pixel screen and a 128-pixel string give x = 256.
  font_draw_string(text, (gfx_screen_width - font_string_width(text)) / 2, 0, 255, 255, 0);
}
